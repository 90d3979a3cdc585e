#!/bin/sh
# expect_exit.sh CODE COMMAND [ARG...]: runs the command and passes only when
# it ends by exiting with CODE (a crash or a signal never passes).
set -u
expected=$1
shift
"$@"
status=$?
if [ "$status" -ne "$expected" ]; then
    echo "expected exit code $expected, got $status" >&2
    exit 1
fi

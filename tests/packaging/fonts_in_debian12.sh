#!/bin/sh
# Installs the .deb into a clean Debian 12 root once with each CJK font its
# Depends accepts, starts the program there from its desktop entry on Xvfb +
# openbox, takes screenshots, answers the notice, closes the launcher and
# removes the package again.
#
#   fonts_in_debian12.sh DEB WORK_DIR
#
# WORK_DIR keeps a debootstrapped base root (made on the first run), the
# downloaded packages and, per font, the screenshots notice.png and
# launcher.png: look at them, the texts must be Chinese characters, not boxes.
# Needs root, debootstrap, the network (Debian's archive), Xvfb, openbox,
# xdotool, wmctrl and ImageMagick. It is run by hand, not by ctest: apt needs
# the network.
# shellcheck disable=SC2016 # dpkg-query's ${...} formats are meant literally
set -eu

fonts="fonts-noto-cjk fonts-wqy-microhei fonts-wqy-zenhei"
app_id=com.example.Lumaqi
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
deadline=60

[ $# -eq 2 ] || { echo "usage: $0 DEB WORK_DIR" >&2; exit 2; }
deb=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, chroot)" >&2; exit 2; }
for tool in debootstrap Xvfb openbox xdotool wmctrl import; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 77; }
done

base=$work/base
archives=$work/archives
mkdir -p "$archives/partial"
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
  cat >"$base/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  touch "$base/.complete"
fi

root=
xvfb=
wm=
program=
cleanup() {
  for pid in $program $wm $xvfb; do
    kill "$pid" 2>/dev/null || true
  done
  if [ -n "$root" ]; then
    for m in tmp/.X11-unix var/cache/apt/archives dev/pts dev sys proc; do
      mountpoint -q "$root/$m" && umount -l "$root/$m"
    done
    rm -rf "$root"
  fi
  root='' xvfb='' wm='' program=''
}
trap cleanup EXIT INT TERM

in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# Waits up to $deadline seconds for a managed window titled $1; prints its id.
wait_window() {
  i=0
  while [ $i -lt $((deadline * 10)) ]; do
    id=$(wmctrl -l 2>/dev/null | awk -v t="$1" '{ w = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == t) print w }' | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$program" 2>/dev/null || { echo "the program ended before '$1' appeared" >&2; return 1; }
    sleep 0.1
    i=$((i + 1))
  done
  echo "no window '$1' after $deadline s" >&2
  return 1
}

status=0
for font in $fonts; do
  echo "=== $font"
  root=$work/root-$font
  rm -rf "$root"
  cp -a "$base" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  cp "$deb" "$root/tmp/"
  in_root apt-get -q update >"$work/$font-apt.log" 2>&1
  # As a person would: the package and the one font wanted, recommends and all.
  in_root apt-get -q -y install "/tmp/$(basename "$deb")" "$font" >>"$work/$font-apt.log" 2>&1 \
    || { tail -n 20 "$work/$font-apt.log"; status=1; cleanup; continue; }
  echo "installed: $(in_root dpkg-query -W -f='${Package} ${Version}\n' lumaqi)"
  # shellcheck disable=SC2086 # one argument per font
  echo "CJK fonts in the root: $(in_root dpkg-query -W -f='${db:Status-Status} ${Package}\n' $fonts 2>/dev/null | awk '$1 == "installed" { print $2 }' | tr '\n' ' ')"
  recommended=$(in_root dpkg-query -W -f='${db:Status-Status}' qt6-wayland 2>/dev/null || true)
  echo "qt6-wayland (recommended): ${recommended:-not installed}"

  # The entry as a launcher reads it: Exec without field codes, and a startup
  # ID when it asks for startup notification.
  entry=$root/usr/share/applications/$app_id.desktop
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1 | sed 's/ %[fFuUdDnNickvm]//g')
  notify=$(sed -n 's/^StartupNotify=//p' "$entry" | head -n1)
  echo "desktop entry: Exec=$exec_line StartupNotify=$notify"

  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  number=$(( 150 + $(echo "$fonts" | tr ' ' '\n' | grep -n -x "$font" | cut -d: -f1) ))
  export DISPLAY=:$number
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -ac >"$work/$font-xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  until xdpyinfo >/dev/null 2>&1 || [ $i -ge $((deadline * 10)) ]; do sleep 0.1; i=$((i + 1)); done
  openbox >"$work/$font-openbox.log" 2>&1 &
  wm=$!
  i=0
  until wmctrl -m >/dev/null 2>&1 || [ $i -ge $((deadline * 10)) ]; do sleep 0.1; i=$((i + 1)); done

  startup=
  [ "$notify" = true ] && startup="DESKTOP_STARTUP_ID=fonts-check-$font-$$_TIME0"
  # shellcheck disable=SC2086 # the Exec line is a command line
  chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR=/tmp $startup $exec_line >"$work/$font-program.log" 2>&1 &
  program=$!
  ok=true
  if notice=$(wait_window "信息："); then
    xdotool sync 2>/dev/null || true
    import -window root "$work/$font-notice.png"
    xdotool windowactivate --sync "$notice" key Return 2>/dev/null || xdotool key Return
    if launcher=$(wait_window "Lumaqi高效学习法 官方最新版3.9"); then
      # Only when to take the picture, nothing is judged by it: the loading
      # bar fills within a few seconds and the menu's texts are what to see.
      sleep 10
      import -window root "$work/$font-launcher.png"
      xdotool windowactivate --sync "$launcher" key Escape 2>/dev/null || xdotool key Escape
    else
      ok=false
    fi
  else
    ok=false
  fi
  code=
  i=0
  while kill -0 "$program" 2>/dev/null && [ $i -lt $((deadline * 10)) ]; do sleep 0.1; i=$((i + 1)); done
  if wait "$program"; then code=0; else code=$?; fi
  program=
  echo "program exit code: $code"
  [ "$code" = 0 ] || ok=false
  echo "screenshots: $work/$font-notice.png $work/$font-launcher.png"

  in_root apt-get -q -y remove lumaqi >>"$work/$font-apt.log" 2>&1 || ok=false
  left=$(in_root dpkg-query -W -f='${db:Status-Status}' lumaqi 2>/dev/null || true)
  echo "after apt-get remove: lumaqi is ${left:-unknown to dpkg}"
  [ "$left" = installed ] && ok=false
  [ -e "$root/usr/bin/lumaqi" ] && { echo "usr/bin/lumaqi is still there"; ok=false; }
  if $ok; then echo "PASS $font"; else echo "FAIL $font"; status=1; fi
  cleanup
done
exit $status

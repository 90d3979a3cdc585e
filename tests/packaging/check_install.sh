#!/bin/sh
# Checks what `cmake --install` and CPack make of a built tree.
#
#   check_install.sh CHECK BUILD_DIR
#
# CHECK is one of:
#   files     the installed file list, the desktop entry's keys and the
#             references between program, entry, icons and metainfo
#   desktop   desktop-file-validate on the installed entry
#   metainfo  appstreamcli validate --no-net on the installed metainfo
#   icons     every icon PNG: its size and an alpha channel
#   deb       the .deb from cpack: name, control fields, Depends met here,
#             contents and ownership
#   hardening the installed program: PIE, full RELRO with BIND_NOW, no
#             RUNPATH or RPATH, stack protector and fortified calls
#   lintian   lintian --pedantic on the .deb from cpack: no error, no warning
# Exit 0 when the check passes, 1 when it fails, 77 when a tool it needs is
# missing. Nothing here needs a display.
set -eu

app_id=com.example.Lumaqi
icon_sizes="16 32 48 128"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

[ $# -eq 2 ] || { echo "usage: $0 files|desktop|metainfo|icons|deb|hardening|lintian BUILD_DIR" >&2; exit 2; }
check=$1
build=$(cd "$2" && pwd)
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build directory"

cache() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

cmake_command=$(cache CMAKE_COMMAND)
cpack_command=$(cache CMAKE_CPACK_COMMAND)
source_dir=$(cache CMAKE_HOME_DIRECTORY)
version=$(cache CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

expected_files() {
  {
    echo usr/bin/lumaqi
    echo "usr/share/applications/$app_id.desktop"
    echo "usr/share/metainfo/$app_id.metainfo.xml"
    echo usr/share/man/man1/lumaqi.1.gz
    echo usr/share/doc/lumaqi/copyright
    echo usr/share/doc/lumaqi/changelog.Debian.gz
    echo usr/share/lintian/overrides/lumaqi
    for n in $icon_sizes; do
      echo "usr/share/icons/hicolor/${n}x${n}/apps/$app_id.png"
    done
  } | LC_ALL=C sort
}

root=$work/root
install_tree() {
  if ! DESTDIR=$root "$cmake_command" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
  fi
}

# The value of KEY in the [Desktop Entry] group of FILE, or nothing.
entry_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 {
      print substr($0, length(key) + 2); exit
    }' "$1"
}

check_files() {
  install_tree
  (cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
  expected_files >"$work/expected"
  if ! diff -u "$work/expected" "$work/actual" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "installed files differ from the expected list (- expected, + installed)"
  fi

  [ -x "$root/usr/bin/lumaqi" ] || fail "usr/bin/lumaqi is not executable"
  magic=$(od -An -c -N4 "$root/usr/bin/lumaqi" | tr -d ' ')
  [ "$magic" = '177ELF' ] || fail "usr/bin/lumaqi is not an ELF executable"

  entry=$root/usr/share/applications/$app_id.desktop
  head -n1 "$entry" | grep -qx '\[Desktop Entry\]' || fail "$app_id.desktop does not start with [Desktop Entry]"
  for pair in \
    'Type=Application' \
    'Name=Lumaqi高效学习法' \
    'Name[zh_CN]=Lumaqi高效学习法' \
    'Exec=lumaqi' \
    "Icon=$app_id" \
    'Terminal=false' \
    'StartupNotify=true' \
    'Categories=Education;'; do
    key=${pair%%=*}
    want=${pair#*=}
    got=$(entry_value "$entry" "$key")
    [ "$got" = "$want" ] || fail "desktop entry: $key is '$got', expected '$want'"
  done
  [ -n "$(entry_value "$entry" Comment)" ] || fail "desktop entry has no Comment"

  # Exec names a program on PATH; it must be the one this package installs.
  program=$(entry_value "$entry" Exec | cut -d' ' -f1)
  [ -x "$root/usr/bin/$program" ] || fail "Exec=$program is not installed in usr/bin"
  wm_class=$(entry_value "$entry" StartupWMClass)
  if [ -n "$wm_class" ] && [ "$wm_class" != "$program" ]; then
    fail "StartupWMClass=$wm_class, but Qt names the window class after the program, $program"
  fi

  meta=$root/usr/share/metainfo/$app_id.metainfo.xml
  grep -q "<id>$app_id</id>" "$meta" || fail "metainfo id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$meta" \
    || fail "metainfo does not launch $app_id.desktop"
  grep -q "<binary>$program</binary>" "$meta" || fail "metainfo does not provide the binary $program"
  # Releases are listed newest first; the newest must be the version being built.
  newest=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$meta" | head -n1)
  [ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', the project is $version"
  release_date=$(sed -n 's/.*<release [^>]*date="\([^"]*\)".*/\1/p' "$meta" | head -n1)

  # The changelog's newest entry is the same release: version, date, and the
  # maintainer that the package names.
  doc=$root/usr/share/doc/lumaqi
  for f in "$doc/changelog.Debian.gz" "$root/usr/share/man/man1/lumaqi.1.gz"; do
    # gzip -n: no name and no time stamp (bytes 4..7) in the header.
    header=$(od -An -tx1 -N8 "$f" | tr -d ' \n')
    [ "$header" = 1f8b080000000000 ] || fail "${f#"$root"/} is not compressed with gzip -n (header $header)"
  done
  head=$(gzip -dc "$doc/changelog.Debian.gz" | head -n1)
  case $head in
    "lumaqi ($version-"*") "*) ;;
    *) fail "changelog's newest entry is '$head', the project is $version" ;;
  esac
  trailer=$(gzip -dc "$doc/changelog.Debian.gz" | sed -n 's/^ -- //p' | head -n1)
  maintainer=${trailer%%  *}
  package_maintainer=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  [ "$maintainer" = "$package_maintainer" ] \
    || fail "changelog is signed by '$maintainer', the package's maintainer is '$package_maintainer'"
  changelog_date=$(date -u -d "${trailer#*  }" +%F) || fail "changelog trailer '$trailer' has no date"
  [ "$changelog_date" = "$release_date" ] \
    || fail "changelog's release is dated $changelog_date, the metainfo's $release_date"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" \
    || fail "copyright is not in the machine-readable format"
  th=$(gzip -dc "$root/usr/share/man/man1/lumaqi.1.gz" | sed -n '/^\.TH /{p;q}')
  [ "$th" = ".TH LUMAQI 1 \"$release_date\" \"lumaqi $version\" \"User Commands\"" ] \
    || fail "lumaqi.1.gz is not the lumaqi(1) manual page of this release: '$th'"
  echo "installed files, desktop entry, metainfo, changelog and manual page agree"
}

check_desktop() {
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed (desktop-file-utils)"
  install_tree
  # Hints are advice; any error or warning fails.
  out=$(desktop-file-validate --no-hints "$root/usr/share/applications/$app_id.desktop" 2>&1) && rc=0 || rc=$?
  [ -z "$out" ] || echo "$out"
  if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
    fail "desktop-file-validate rejects $app_id.desktop"
  fi
  echo "desktop-file-validate accepts $app_id.desktop"
}

check_metainfo() {
  command -v appstreamcli >/dev/null || skip "appstreamcli is not installed (appstream)"
  install_tree
  appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "appstreamcli rejects $app_id.metainfo.xml"
}

check_icons() {
  install_tree
  for n in $icon_sizes; do
    png=$root/usr/share/icons/hicolor/${n}x${n}/apps/$app_id.png
    [ -f "$png" ] || fail "no ${n}x${n} icon"
    # Signature, then the IHDR chunk: width, height, bit depth, colour type.
    sig=$(od -An -tx1 -N16 "$png" | tr -d ' \n')
    [ "$sig" = 89504e470d0a1a0a0000000d49484452 ] || fail "${n}x${n}/$app_id.png is not a PNG"
    # shellcheck disable=SC2046 # the ten bytes are meant to split into $1..$10
    set -- $(od -An -tu1 -j16 -N10 "$png")
    width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
    height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    colour_type=${10}
    if [ "$width" -ne "$n" ] || [ "$height" -ne "$n" ]; then
      fail "${n}x${n}/$app_id.png is ${width}x${height}"
    fi
    case $colour_type in
      4 | 6) ;;
      *) fail "${n}x${n}/$app_id.png has no alpha channel (PNG colour type $colour_type)" ;;
    esac
  done

  # An alpha channel can still be all opaque: with PIL, look at the pixels
  # too, and at the 128 px icon against the program icon it comes from.
  python=$(cache LUMAQI_ICON_PYTHON)
  if [ -n "$python" ] && "$python" -I -c 'import PIL.Image' 2>/dev/null; then
    # shellcheck disable=SC2086 # one argument per size
    "$python" -I - "$source_dir/src/content/pictures/default_icon.ico" "$root/usr/share/icons/hicolor" \
      "$app_id" $icon_sizes <<'EOF' || fail "icon pixels are wrong"
import sys
from PIL import Image

ico_path, theme, app_id, *sizes = sys.argv[1:]
ok = True
for n in map(int, sizes):
    path = f"{theme}/{n}x{n}/apps/{app_id}.png"
    with Image.open(path) as png:
        alpha = png.convert("RGBA").getchannel("A")
        low, high = alpha.getextrema()
        if low != 0 or high != 255:
            print(f"{n}x{n}: alpha runs {low}..{high}, expected a transparent ground and an opaque drawing")
            ok = False
        if n == 128:
            with Image.open(ico_path) as ico:
                source = ico.ico.getimage((128, 128)).convert("RGBA")
            if source.tobytes() != png.convert("RGBA").tobytes():
                print("128x128: differs from the 128 px image in default_icon.ico")
                ok = False
sys.exit(0 if ok else 1)
EOF
    echo "icons have their sizes, transparent grounds and the program icon's pixels"
  else
    echo "icons have their sizes and alpha channels (no PIL: pixels not inspected)"
  fi
}

# Makes the .deb into $work/out and sets deb to its path.
make_deb() {
  for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-checkbuilddeps; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (dpkg-dev)"
  done
  [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
  if ! "$cpack_command" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
  fi
  arch=$(dpkg --print-architecture)
  set -- "$work"/out/lumaqi_"$version"-*_"$arch".deb
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "cpack made no single lumaqi_${version}-*_$arch.deb: $(ls "$work/out")"
  fi
  deb=$1
  echo "built $(basename "$deb"), $(wc -c <"$deb") bytes"
}

check_deb() {
  make_deb

  field() {
    dpkg-deb -f "$deb" "$1"
  }
  [ "$(field Package)" = lumaqi ] || fail "Package is '$(field Package)'"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
  case $(field Version) in
    "$version"-*) ;;
    *) fail "Version '$(field Version)' is not $version-<release>" ;;
  esac
  [ "$(field Section)" = education ] || fail "Section is '$(field Section)'"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  [ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long description"
  if field Description | awk 'length > 80' | grep -q .; then
    fail "Description has lines longer than 80 columns"
  fi
  # A CMake list given where one string was meant shows up as " ;".
  if dpkg-deb -f "$deb" | grep -q ' ;'; then
    dpkg-deb -f "$deb" | grep ' ;' >&2
    fail "a CMake list separator got into the control fields"
  fi

  depends=$(field Depends)
  echo "Depends: $depends"
  # Run-time needs that no ELF reference shows, and one that only
  # dpkg-shlibdeps adds, to see that it ran.
  for need in 'fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei' qt6-qpa-plugins xdg-utils \
    libqt6widgets6; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ *([^)]*)//g; s/ *$//' | grep -qxF "$need" \
      || fail "Depends lacks $need"
  done
  [ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', expected qt6-wayland"
  # Every dependency names a real package in a version this system has: the
  # system that built the program has them all.
  if ! dpkg-checkbuilddeps -d "$depends" /dev/null >"$work/deps.log" 2>&1; then
    sed 's/build dependencies/dependencies/' "$work/deps.log" >&2
    fail "Depends is not met on this system"
  fi

  dpkg-deb -c "$deb" >"$work/contents"
  awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/actual"
  expected_files >"$work/expected"
  if ! diff -u "$work/expected" "$work/actual" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "package files differ from the expected list (- expected, + packaged)"
  fi
  if awk '$2 != "root/root"' "$work/contents" | grep -q .; then
    awk '$2 != "root/root"' "$work/contents" >&2
    fail "package entries not owned by root/root"
  fi
  grep -q '^-rwxr-xr-x .* \./usr/bin/lumaqi$' "$work/contents" || fail "usr/bin/lumaqi is not mode 0755"
  if command -v readelf >/dev/null; then
    dpkg-deb -x "$deb" "$work/unpacked"
    if readelf -S "$work/unpacked/usr/bin/lumaqi" | grep -q '\.debug_info'; then
      fail "usr/bin/lumaqi in the package carries debug information"
    fi
  fi
  echo "the package has its name, fields, met Depends and files"
}

check_hardening() {
  command -v readelf >/dev/null || skip "readelf is not installed (binutils)"
  install_tree
  program=$root/usr/bin/lumaqi
  ok=true
  problem() {
    echo "FAIL: $*" >&2
    ok=false
  }
  readelf -hW "$program" >"$work/header"
  readelf -dW "$program" >"$work/dynamic"
  readelf -lW "$program" >"$work/segments"
  readelf --dyn-syms -W "$program" >"$work/symbols"
  grep -Eq '^ *Type: +DYN ' "$work/header" || problem "not PIE: $(grep -E '^ *Type:' "$work/header")"
  grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' "$work/dynamic" \
    || problem "no BIND_NOW: lazy binding leaves the GOT writable"
  grep -Eq '^ *GNU_RELRO ' "$work/segments" || problem "no GNU_RELRO segment"
  if grep -E '\((RUNPATH|RPATH)\)' "$work/dynamic" >"$work/paths"; then
    problem "has a library search path: $(cat "$work/paths")"
  fi
  grep -Eq ' __stack_chk_fail(@|$)' "$work/symbols" || problem "no stack protector (__stack_chk_fail not referenced)"
  grep -E ' __[a-z0-9_]+_chk(@|$)' "$work/symbols" | grep -qv __stack_chk_fail \
    || problem "no fortified libc call (_FORTIFY_SOURCE)"
  $ok || fail "usr/bin/lumaqi is not built hardened"
  echo "usr/bin/lumaqi is PIE with full RELRO, BIND_NOW, a stack protector, fortified calls and no RUNPATH"
}

check_lintian() {
  command -v lintian >/dev/null || skip "lintian is not installed"
  make_deb
  # Informational tags (I:, P:) and overridden ones stay out of the verdict.
  lintian --pedantic --info "$deb" >"$work/lintian" 2>&1 && rc=0 || rc=$?
  cat "$work/lintian"
  if grep -Eq '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings on $(basename "$deb")"
  fi
  [ "$rc" -eq 0 ] || fail "lintian exited $rc"
  echo "lintian --pedantic: no error and no warning"
}

case $check in
  files) check_files ;;
  desktop) check_desktop ;;
  metainfo) check_metainfo ;;
  icons) check_icons ;;
  deb) check_deb ;;
  hardening) check_hardening ;;
  lintian) check_lintian ;;
  *) echo "unknown check '$check'" >&2; exit 2 ;;
esac

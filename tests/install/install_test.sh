#!/bin/sh
# install_test.sh CMAKE BUILD_DIR [CPACK [HARDENED]]: installs the build into throw-away
# prefixes and checks every file the desktop needs: programs, menu entry, icons, AppStream
# description, the manual where the program looks for it, the manual pages, and the autostart
# entry on request. Each file passes its validator without a warning; with HARDENED "ON" (a
# build with the hardening flags, which sanitised and fuzzing builds go without) the programs
# are hardened as the distribution builds its own. With CPACK, the Debian package is made
# too, unpacked into a throw-away root and checked.
set -eu
cmake=$1
build=$2
cpack=${3:-}
hardened=${4:-ON}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The width and height stored in a PNG's header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

validate_entry() {
  if ! out=$(desktop-file-validate "$1" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate $1: $out"
  fi
}

check_exec() {  # entry expected-Exec-line
  line=$(grep '^Exec=' "$1")
  [ "$line" = "$2" ] || fail "$1: '$line', expected '$2'"
}

# A program built with the distribution's hardening flags, as lintian checks it: all
# relocations bound at start and then read-only (BIND_NOW, RELRO), the stack protector, and
# where the program calls C library functions that have checked forms, the checked forms.
check_hardening() {  # program
  [ "$hardened" = ON ] || return 0
  readelf -d "$1" | grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*NOW' || fail "$1: not linked with -z now (hardening-no-bindnow)"
  readelf -lW "$1" | grep -q GNU_RELRO || fail "$1: not linked with -z relro (hardening-no-relro)"
  symbols=$(readelf --dyn-syms -W "$1" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
  echo "$symbols" | grep -qx '__stack_chk_fail' || fail "$1: built without the stack protector"
  if echo "$symbols" | grep -Eqx '(mem(cpy|move|set)|str(n?cpy|n?cat)|v?s?n?printf|v?fprintf|read|recv(from)?|pread|fgets|poll|ppoll|realpath|readlink|getcwd)' &&
    ! echo "$symbols" | grep -Eqx '__[a-z0-9_]+_chk'; then
    fail "$1: C library functions without their checked forms (hardening-no-fortify-functions)"
  fi
}

# 1. An install as a user makes it, without an autostart entry. (The install script is
# what cmake --install BUILD --prefix PREFIX runs; an autostart folder that the build may
# have been given is switched off here, so that nothing lands outside the prefix.)
prefix=$tmp/usr
"$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -DQUORVEL_AUTOSTART_DIR= -P "$build/cmake_install.cmake" >"$tmp/install.log"

for file in bin/quorvel-messenger bin/quorvel-send; do
  if [ -x "$prefix/$file" ]; then
    check_hardening "$prefix/$file"
  else
    fail "$file missing or not executable"
  fi
done

# The remote control the integration tests drive the program by is in their own build of
# it only: the installed program holds none of its code, and the test build is not installed.
[ -e "$prefix/bin/quorvel-messenger-test" ] && fail "the test build of the program was installed"
if [ -x "$prefix/bin/quorvel-messenger" ]; then
  for trace in QUORVEL_REMOTE_CONTROL RemoteControl RemoteCommand 'Send is disabled' 'no composer'; do
    strings -a "$prefix/bin/quorvel-messenger" | grep -q -- "$trace" && fail "quorvel-messenger holds '$trace'"
  done
  nm -C "$prefix/bin/quorvel-messenger" 2>/dev/null | grep -qE 'RemoteControl|RemoteCommand' && fail "quorvel-messenger has remote-control symbols"
fi

entry=$prefix/share/applications/quorvel-messenger.desktop
if [ -f "$entry" ]; then
  validate_entry "$entry"
  check_exec "$entry" "Exec=$prefix/bin/quorvel-messenger"
  grep -qx 'Icon=quorvel-messenger' "$entry" || fail "$entry: icon is not quorvel-messenger"
else
  fail "desktop entry missing"
fi

for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvel-messenger.png
  if [ -f "$icon" ]; then
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon")"
  else
    fail "icon $size missing"
  fi
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/quorvel-messenger.svg" 2>/dev/null || fail "scalable icon missing"

metainfo=$prefix/share/metainfo/com.quorvel.QuorvelMessenger.metainfo.xml
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$tmp/appstream.log")"
  grep -q '<launchable type="desktop-id">quorvel-messenger.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch the installed desktop entry"
else
  fail "metainfo missing"
fi

# The program looks for its manual in ../share/quorvel-messenger/manual from its own folder.
manual=$prefix/bin/../share/quorvel-messenger/manual
if [ -f "$manual/index.html" ]; then
  # Every link inside the manual leads somewhere.
  for target in $(grep -o 'href="#[^"]*"' "$manual/index.html" | sed 's/href="#//; s/"$//' | sort -u); do
    grep -q "id=\"$target\"" "$manual/index.html" || fail "manual: link to missing #$target"
  done
  for file in $(grep -o '\(href\|src\)="[^"#:]*"' "$manual/index.html" | sed 's/^[a-z]*="//; s/"$//' | sort -u); do
    [ -f "$manual/$file" ] || fail "manual: $file missing"
  done
else
  fail "manual missing"
fi

page=$prefix/share/man/man1/quorvel-send.1.gz
if [ -f "$page" ]; then
  gzip -t "$page" || fail "$page is not gzip-compressed"
  MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l failed"
  [ -s "$tmp/man.err" ] && fail "man -l warns: $(cat "$tmp/man.err")"
  grep -q 'quorvel-send' "$tmp/man.txt" || fail "man page renders empty"
  # Every option of --help is described.
  for option in $("$prefix/bin/quorvel-send" --help | grep -o '^ *-[a-z], --[a-z-]*\|^ *--[a-z-]*' | grep -o -- '--[a-z-]*'); do
    zcat "$page" | sed 's/\\-/-/g' | grep -q -- "$option" || fail "man page lacks $option"
  done
else
  fail "man page missing"
fi
page=$prefix/share/man/man1/quorvel-messenger.1.gz
if [ -f "$page" ]; then
  MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l $page failed"
  [ -s "$tmp/man.err" ] && fail "man -l $page warns: $(cat "$tmp/man.err")"
  grep -q -- '-iconic' "$tmp/man.txt" || fail "$page does not describe -iconic"
else
  fail "man page of quorvel-messenger missing"
fi

[ -e "$prefix/share/quorvel-messenger/autostart" ] && fail "autostart entry installed without being asked for"
find "$prefix" -path '*autostart*' | grep -q . && fail "autostart entry installed without being asked for"

# 2. With an autostart folder, into a prefix whose path needs quoting in Exec.
spaced="$tmp/my prefix"
"$cmake" -DCMAKE_INSTALL_PREFIX="$spaced" -DQUORVEL_AUTOSTART_DIR="$tmp/autostart" \
  -P "$build/cmake_install.cmake" >"$tmp/install2.log"
autostart=$tmp/autostart/quorvel-messenger.desktop
if [ -f "$autostart" ]; then
  validate_entry "$autostart"
  check_exec "$autostart" "Exec=\"$spaced/bin/quorvel-messenger\" -iconic"
else
  fail "autostart entry missing"
fi
validate_entry "$spaced/share/applications/quorvel-messenger.desktop"
check_exec "$spaced/share/applications/quorvel-messenger.desktop" "Exec=\"$spaced/bin/quorvel-messenger\""

# 3. A package build stages into DESTDIR; the entries name the final place. Everything,
# an autostart entry the build may have been given included, stays inside DESTDIR.
DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix /usr >"$tmp/install3.log"
check_exec "$tmp/stage/usr/share/applications/quorvel-messenger.desktop" "Exec=/usr/bin/quorvel-messenger"
[ -x "$tmp/stage/usr/bin/quorvel-messenger" ] || fail "staged program missing"

# 4. The Debian package holds the same files under /usr, its documentation as Debian
# wants it, and control fields whose dependencies come from the linked libraries.
if [ -n "$cpack" ]; then
  (cd "$build" && "$cpack" -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$(find "$tmp/package" -maxdepth 1 -name 'quorvel-messenger_*.deb' | head -n 1)
  if [ -n "$deb" ]; then
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = quorvel-messenger ] || fail "package name is '$(field Package)'"
    [ "$(field Section)" = net ] || fail "section is '$(field Section)'"
    field Maintainer | grep -q '^[^<]* <[^@>]*@[^>]*>$' || fail "maintainer is '$(field Maintainer)'"
    field Version | grep -q -- '-1$' || fail "version '$(field Version)' has no Debian revision"
    field Description | sed -n 2p | grep -q . || fail "description has no long text"
    for lib in libqt6widgets6 libqt6network6 libsqlite3 libssl3 libcanberra0 libc6; do
      field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
    done

    root=$tmp/root
    dpkg-deb -x "$deb" "$root"
    for file in usr/bin/quorvel-messenger usr/bin/quorvel-send; do
      if [ -x "$root/$file" ]; then
        check_hardening "$root/$file"
      else
        fail "package: $file missing or not executable"
      fi
    done
    for file in usr/share/applications/quorvel-messenger.desktop \
      usr/share/icons/hicolor/48x48/apps/quorvel-messenger.png \
      usr/share/icons/hicolor/scalable/apps/quorvel-messenger.svg \
      usr/share/metainfo/com.quorvel.QuorvelMessenger.metainfo.xml \
      usr/share/quorvel-messenger/manual/index.html \
      usr/share/man/man1/quorvel-send.1.gz \
      usr/share/man/man1/quorvel-messenger.1.gz \
      usr/share/doc/quorvel-messenger/copyright \
      usr/share/doc/quorvel-messenger/changelog.Debian.gz; do
      [ -f "$root/$file" ] || fail "package: $file missing"
    done
    check_exec "$root/usr/share/applications/quorvel-messenger.desktop" "Exec=/usr/bin/quorvel-messenger"
    dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$' && fail "package holds files not owned by root"
    dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -Eqv '^\./(usr/.*)?$' && fail "package holds files outside /usr"
    zcat "$root/usr/share/doc/quorvel-messenger/changelog.Debian.gz" | head -n 1 |
      grep -q "^quorvel-messenger ($(field Version)) " || fail "changelog does not name version $(field Version)"
    # The packaged programs start.
    "$root/usr/bin/quorvel-send" --help >"$tmp/help.txt" 2>&1 || fail "packaged quorvel-send --help failed"
    grep -q '^Usage: quorvel-send' "$tmp/help.txt" || fail "packaged quorvel-send --help: $(cat "$tmp/help.txt")"
  else
    fail "cpack made no package: $(cat "$tmp/cpack.log")"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "install checks passed"

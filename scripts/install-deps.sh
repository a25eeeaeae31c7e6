#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; only the
# missing ones, so a second run does nothing. Run as root (or with sudo available).
set -euo pipefail

# libqt6svg6 carries the SVG image and icon plugins the pictures need; fonts-dejavu-core is
# the font that stands in for Verdana; dbus provides the dbus-daemon of the sleep-signal
# test; xvfb and xauth give run.sh a display when there is none; desktop-file-utils,
# appstream, man-db and groff-base validate the installed desktop entries, AppStream
# description and manual page in the install test; clang-format and clang-tidy check the
# code's layout and the core in CI; libssl-dev gives POP3 over TLS; dovecot-pop3d is the
# real POP3 server the mail tests start (never as a system service), openssl makes their
# certificates; clang and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes) build
# and run the fuzz targets of fuzz/run.sh; iproute2's ip makes the network namespaces of the
# two-host test; dpkg-dev's dpkg-shlibdeps finds the Debian package's dependencies when the
# install test makes it with cpack; libsecret-1-dev keeps the mailbox passwords in the
# desktop's keyring, and gnome-keyring is the Secret Service of the keyring test.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6 fonts-dejavu-core
  libsqlite3-dev libcanberra-dev sound-theme-freedesktop libssl-dev libsecret-1-dev
  libgtest-dev
  xvfb xauth dbus
  clang-format clang-tidy clang libclang-rt-14-dev
  desktop-file-utils appstream man-db groff-base dpkg-dev
  dovecot-pop3d openssl gnome-keyring
  iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq

# Debian starts a newly installed dovecot as a system service on the POP3 and IMAP ports.
# The tests start a throw-away server of their own, so a dovecot that this script brings
# in is installed on its own with service starts denied, and then disabled.
server=()
if [[ " ${missing[*]} " == *" dovecot-pop3d "* ]]; then
  server=(dovecot-pop3d)
  missing=("${missing[@]/dovecot-pop3d/}")
fi
rest=()
for p in "${missing[@]}"; do [ -n "$p" ] && rest+=("$p"); done
if [ ${#rest[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${rest[@]}"
fi
if [ ${#server[@]} -gt 0 ]; then
  new_service=false
  dpkg-query -W -f='${Status}' dovecot-core 2>/dev/null | grep -q "ok installed" || new_service=true
  policy=/usr/sbin/policy-rc.d
  made_policy=false
  if $new_service && [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 0755 "$policy"
    made_policy=true
    trap '$sudo rm -f "$policy"' EXIT
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${server[@]}"
  if $made_policy; then
    $sudo rm -f "$policy"
    trap - EXIT
  fi
  if $new_service && command -v systemctl >/dev/null; then
    $sudo systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
  fi
fi

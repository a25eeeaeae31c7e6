#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; only the
# missing ones, so a second run does nothing. Run as root (or with sudo available).
set -euo pipefail

# libqt6svg6 carries the SVG image and icon plugins the pictures need; fonts-dejavu-core is
# the font that stands in for Verdana; dbus provides the dbus-daemon of the sleep-signal
# test; xvfb and xauth give run.sh a display when there is none; desktop-file-utils,
# appstream, man-db and groff-base validate the installed desktop entries, AppStream
# description and manual page in the install test; clang-format and clang-tidy check the
# code's layout and the core in CI.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6 fonts-dejavu-core
  libsqlite3-dev libcanberra-dev sound-theme-freedesktop
  libgtest-dev
  xvfb xauth dbus
  clang-format clang-tidy
  desktop-file-utils appstream man-db groff-base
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
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

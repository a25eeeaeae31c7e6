#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Under CI a warning in the program's own code fails the build.
"$root/scripts/build.sh" "$root/build" ${CI:+-DQUORVEL_WERROR=ON}
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"

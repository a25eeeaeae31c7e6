#!/usr/bin/env bash
# Installs what is missing, builds the messenger and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/gui/quorvel-messenger"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual X server (xvfb-run)."
  exec xvfb-run -a "$bin" "$@"
fi
exec "$bin" "$@"

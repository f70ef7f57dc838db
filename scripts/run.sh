#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to the program (a
# file path is handed to the running instance when one is already up).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target QLHQPlus

program="$root/build/src/app/QLHQPlus"
if [[ -z "${DISPLAY:-}" ]]; then
  # No desktop: run on a virtual X display, as the tests do.
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
exec "$program" "$@"

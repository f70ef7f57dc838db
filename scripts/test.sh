#!/usr/bin/env bash
# Builds everything and runs every test under a virtual X display; prints CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

cd "$root/build"
# -noreset: without it the server resets whenever its last client leaves, and a test process that
# connects in that moment loses the window-manager atoms the test main interns (BadAtom, exit).
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "${QL_JOBS:-$(nproc)}" "$@"

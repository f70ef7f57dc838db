#!/usr/bin/env bash
# Builds everything and runs every test under a virtual X display; prints CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
# The libraries link one way and define only their own classes' members.
python3 "$root/scripts/check-libraries.py" "${QL_BUILD_DIR:-$root/build}"

cd "$root/build"
# -noreset: without it the server resets whenever its last client leaves, and a test process that
# connects in that moment loses the window-manager atoms the test main interns (BadAtom, exit).
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "${QL_JOBS:-$(nproc)}" "$@"

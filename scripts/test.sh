#!/usr/bin/env bash
# Builds everything and runs every test, each on a virtual X display of its own; prints CTest's
# summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
# The libraries link one way and define only their own classes' members.
python3 "$root/scripts/check-libraries.py" "${QL_BUILD_DIR:-$root/build}"

cd "$root/build"
# shellcheck source=scripts/ctest-displays.sh
source "$root/scripts/ctest-displays.sh"
# Most tests wait on timers, peers and servers rather than compute, so twice as many run as
# there are cores unless QL_JOBS says otherwise; each has a display of its own, so they can.
ql_ctest_on_own_displays "${QL_JOBS:-$((2 * $(nproc)))}" "$@"

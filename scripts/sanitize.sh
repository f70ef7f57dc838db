#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang-14, the compiler of
# the fuzz targets) into build-sanitize/ (or $QL_BUILD_DIR) and runs every test under them; any
# sanitizer report fails its test. Further arguments go to ctest (for example -R '^foundation\.').
# A fuzz tree works too (QL_BUILD_DIR=build-fuzz): it is sanitized already and then also runs the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build-sanitize}
"$root/scripts/setup-clang.sh"
CC=clang-14 CXX=clang++-14 QL_BUILD_DIR=$build \
  QL_CMAKE_ARGS="-DQL_SANITIZE=ON -DQL_BUILD_TESTS=ON ${QL_CMAKE_ARGS:-}" "$root/scripts/build.sh"

# Leaks are reported at exit; the first report of either sanitizer ends the process with a failure.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

cd "$build"
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "${QL_JOBS:-$(nproc)}" "$@"

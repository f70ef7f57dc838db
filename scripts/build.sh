#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/ (or $QL_BUILD_DIR).
# QL_JOBS sets the number of jobs, QL_CMAKE_ARGS adds configure options; further arguments go to
# `cmake --build`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"

build=${QL_BUILD_DIR:-$root/build}
jobs=${QL_JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${QL_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs" "$@"

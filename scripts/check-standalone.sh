#!/usr/bin/env bash
# Builds everything with every source file compiled on its own (no unity batches) into
# build-standalone/, which shows that each file includes what it uses and that no file leans on
# names another file of its batch declared. Run it before landing new files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QL_BUILD_DIR="$root/build-standalone" QL_CMAKE_ARGS="-DQL_UNITY_BUILD=OFF" "$root/scripts/build.sh" "$@"
echo "Every file compiles on its own."

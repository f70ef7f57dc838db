#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

program="$root/build/src/app/QLHQPlus"
if [[ ! -x "$program" ]]; then
  echo "The program's start-up is not built yet; the libraries and tests are in build/." >&2
  exit 0
fi
exec "$program" "$@"

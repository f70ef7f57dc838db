#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing, then the interface
# typefaces of the npm registry listed in scripts/npm-fonts.txt into the build folder's
# "npm-fonts" (QL_BUILD_DIR, else build/); does nothing when all are present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

missing=()
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  pkg=${line%%|*}
  if [[ "$line" == *"|"* ]] && command -v "${line#*|}" >/dev/null 2>&1; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$here/packages.txt"

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The typefaces: exact versions by name, into the build folder with npm's cache beside them (never
# a home folder), without running any package script.
fonts=${QL_BUILD_DIR:-$root/build}/npm-fonts
specs=()
current=1
while read -r spec; do
  [[ -z "$spec" || "$spec" == \#* ]] && continue
  specs+=("$spec")
  name=${spec%@*}
  version=${spec##*@}
  installed="$fonts/node_modules/$name/package.json"
  if [[ ! -f "$installed" ]] || ! grep -q "\"version\": \"$version\"" "$installed"; then
    current=0
  fi
done < "$here/npm-fonts.txt"

# All of them at once: npm keeps only what one install names.
if ((! current)); then
  echo "Installing from npm: ${specs[*]}"
  mkdir -p "$fonts"
  npm install --prefix "$fonts" --cache "$fonts/.npm-cache" --no-save --no-audit --no-fund --ignore-scripts \
    --loglevel=error "${specs[@]}"
fi

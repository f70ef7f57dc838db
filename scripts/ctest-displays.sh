# shellcheck shell=bash
# Sourced by scripts/test.sh and scripts/sanitize.sh: runs CTest with a virtual X display for each
# test that runs at a time; they go when the run ends, also when it fails or is interrupted, and a
# shell may run it again and again.
#
#   ql_ctest_on_own_displays <jobs> [ctest arguments...]      (in the build folder)
#
# Test processes that share one X server share its clipboard, input focus, pointer and window
# stack, and take them from each other. So one Xvfb runs per job, each on a display number it
# finds free itself (-displayfd), and a CTest resource file names them as the resource
# "displays", one slot each. Every test declares RESOURCE_GROUPS displays:1 (cmake/QLHelpers.cmake),
# CTest hands each running test a display no other running test holds, and the test main points
# DISPLAY at it (tests/common/TestMain.cpp). A test executable run by hand keeps the DISPLAY it
# is given.
#
# -noreset: without it a server resets whenever its last client leaves, and a test process that
# connects in that moment loses the window-manager atoms the test main interns (BadAtom, exit).

ql_display_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ql_ctest_on_own_displays() {
  local jobs=$1
  shift
  local run
  run=$(mktemp -d "${TMPDIR:-/tmp}/ql-displays-XXXXXX")
  ql_display_run=$run
  ql_display_pids=()
  trap ql_end_own_displays EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  local i
  for ((i = 0; i < jobs; i++)); do
    Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3>"$run/display-$i" 2>"$run/xvfb-$i.log" &
    ql_display_pids+=($!)
  done

  # Each server writes its number once it accepts connections.
  local servers="" number deadline=$((SECONDS + 60))
  for ((i = 0; i < jobs; i++)); do
    until [[ -s "$run/display-$i" ]]; do
      if ! kill -0 "${ql_display_pids[$i]}" 2>/dev/null || ((SECONDS > deadline)); then
        echo "Xvfb did not start:" >&2
        cat "$run/xvfb-$i.log" >&2
        ql_end_own_displays
        return 1
      fi
      sleep 0.1
    done
    number=$(<"$run/display-$i")
    servers+="${servers:+,}{\"id\": \"$number\", \"slots\": 1}"
  done
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "$servers" > "$run/displays.json"

  # No DISPLAY of the caller's reaches a test: one that declares no display finds none, rather
  # than sharing the caller's.
  local status=0
  env -u DISPLAY \
    ctest --resource-spec-file "$run/displays.json" --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
  # The servers and their folder go as soon as the run ends: a shell that runs CTest again
  # starts a new set (the exit trap is for a run cut short).
  ql_end_own_displays
  return "$status"
}

ql_end_own_displays() {
  local pid
  for pid in "${ql_display_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${ql_display_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  ql_display_pids=()
  [[ -n "${ql_display_run:-}" ]] && rm -rf "$ql_display_run"
  ql_display_run=
  # A run interrupted before the MariaDB fixture's stop (mariadb.stop) leaves its server running;
  # the script's stop also stops the servers of runs whose CTest has gone.
  if [[ -d tests/mariadb-runs ]]; then
    "$ql_display_scripts/../tests/common/mariadb-test-server.sh" stop "$PWD/tests/mariadb-runs" >/dev/null 2>&1 || true
  fi
}

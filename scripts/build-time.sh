#!/usr/bin/env bash
# Measures a cold build and test run: configures into its own folder (default build-time/) with the
# compiler cache off, builds with QL_JOBS jobs (default: all cores), runs every test, and prints the
# wall and CPU time of each stage and the slowest build steps from Ninja's log.
#
#   QL_JOBS=2 ./scripts/build-time.sh            # two jobs
#   taskset -c 0,1 ./scripts/build-time.sh       # two cores
#   QL_BUILD_DIR=/tmp/bt ./scripts/build-time.sh --no-tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build-time}
jobs=${QL_JOBS:-$(nproc)}
run_tests=1
[[ "${1:-}" == "--no-tests" ]] && run_tests=0

rm -rf "$build"
export CCACHE_DISABLE=1

mkdir -p "$build"
# Installs what is missing; the typefaces go into the fresh tree.
QL_BUILD_DIR=$build "$root/scripts/setup.sh"
configure_log=$build/configure.log
build_log=$build/build.log
test_log=$build/test.log

cpu_seconds() {  # "1m2.5s 0m0.3s" -> user and sys as seconds
  awk '{ for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); v[i] = p[1] * 60 + p[2] } print v[1], v[2] }' <<<"$1"
}

stage() {  # stage <name> <log> <command...>
  local name=$1 log=$2; shift 2
  local before after t0 t1
  times >"$build/times"   # not in a pipe: a subshell would report its own children only
  before=$(cpu_seconds "$(tail -1 "$build/times")")
  t0=$(date +%s.%N)
  if ! "$@" >"$log" 2>&1; then
    echo "$name failed (see $log)" >&2
    tail -30 "$log" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  times >"$build/times"
  after=$(cpu_seconds "$(tail -1 "$build/times")")
  read -r bu bs <<<"$before"; read -r au as <<<"$after"
  printf '%-10s wall %7.1f s   user %8.1f s   sys %7.1f s\n' "$name" \
    "$(echo "$t1 - $t0" | bc)" "$(echo "$au - $bu" | bc)" "$(echo "$as - $bs" | bc)" | tee -a "$build/summary.txt"
  echo "$t0 $t1" > "$build/$name.span"
}

echo "Cold build into $build with $jobs jobs on $(nproc) visible cores" | tee "$build/summary.txt"
stage configure "$configure_log" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
stage build "$build_log" cmake --build "$build" -j "$jobs"
if ((run_tests)); then
  # As the test command runs them: twice as many tests as build jobs, each on a display of its own.
  stage test "$test_log" bash -c "cd '$build' && source '$root/scripts/ctest-displays.sh' && \
      ql_ctest_on_own_displays '$((2 * jobs))'"
  grep -E "tests passed|tests failed" "$test_log" | tee -a "$build/summary.txt"
fi

read -r b0 _ < "$build/configure.span"
read -r _ b1 < "$build/$( ((run_tests)) && echo test || echo build).span"
printf 'total      wall %7.1f s\n' "$(echo "$b1 - $b0" | bc)" | tee -a "$build/summary.txt"

# Ninja's log: start and end in milliseconds, then the output. Steps that produced several outputs
# appear once per output with the same times; count them once.
python3 - "$build/.ninja_log" <<'PY' | tee -a "$build/summary.txt"
import sys
steps = {}
for line in open(sys.argv[1]):
    if line.startswith('#'):
        continue
    start, end, _, output, _ = line.rstrip('\n').split('\t')
    steps.setdefault((int(start), int(end)), output)
durations = sorted(((e - s) / 1000.0, out) for (s, e), out in steps.items())
durations.reverse()
total = sum(d for d, _ in durations)
compiles = [d for d, out in durations if out.endswith('.o')]
print(f"{len(durations)} steps, {len(compiles)} compilations, {total:.0f} s summed over steps"
      f" ({(sum(compiles) / max(1, len(compiles))):.1f} s per compilation)")
print("slowest 20 steps:")
for d, out in durations[:20]:
    print(f"  {d:7.1f} s  {100 * d / total:5.1f}%  {out}")
top = sum(d for d, _ in durations[:20])
print(f"  the 20 take {100 * top / total:.1f}% of the summed step time")
PY

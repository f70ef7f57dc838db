#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang-14 (address and undefined-behaviour sanitizers,
# coverage instrumentation) into build-fuzz/ (or $QL_BUILD_DIR) and runs each for a given time.
#
#   scripts/fuzz.sh [seconds] [target...]      default 60 seconds, every target
#
# QL_FUZZ_JOBS targets run at a time (default 2). Each target's working corpus starts from
# fuzz/corpus/<target>/ and grows in <build>/corpus/<target>/; crashes, leaks, timeouts (a run over
# one second, or the "timeout=<seconds>" of fuzz/<subsystem>/<target>.options) and out-of-memory inputs go to
# <build>/findings/<target>/, its log to
# <build>/logs/<target>.log. At the end one line per target gives executions, coverage (edges and
# features) and the number of findings. QL_FUZZ_BUILD_ONLY=1 only builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[[ $# -gt 0 ]] && shift
build=${QL_BUILD_DIR:-$root/build-fuzz}
# The typefaces go into the tree that is built.
QL_BUILD_DIR=$build "$root/scripts/setup.sh"
"$root/scripts/setup-clang.sh"
jobs=${QL_FUZZ_JOBS:-2}

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
mkdir -p "$build"
# shellcheck disable=SC2086
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQL_FUZZ=ON -DQL_BUILD_TESTS=ON ${QL_CMAKE_ARGS:-} > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$root/fuzz" && grep -ho 'ql_add_\(protocol_\)\?fuzz_target(\w\+' CMakeLists.txt \
    | sed 's/.*(//' | grep -v '^name$')
fi
cmake --build "$build" -j "${QL_JOBS:-2}" --target "${targets[@]/#/fuzz_}"
[[ "${QL_FUZZ_BUILD_ONLY:-0}" == 1 ]] && exit 0

# The targets run the program's own code, which keeps its support folder and log in the home
# folder: they get a home of their own in the build folder, never the real one.
export HOME="$build/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
# The third-party leaks scripts/lsan.supp names (with their reasons) are no findings here either.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
# The known faults of third-party code that scripts/ubsan.supp names (with their reasons) are
# silenced here as in the sanitizer run; any other report ends the input as a finding.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp:${UBSAN_OPTIONS:-}"
mkdir -p "$build/logs"

run_target() {
  local name=$1
  local corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  local seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  # A target whose every input is a whole modal import run gives its own limit in fuzz/<subsystem>/<name>.options.
  # One whose world keeps memory from input to input by design (a Lua state's garbage, caches)
  # says "detect_leaks=0" there: libFuzzer would otherwise rerun almost every input and scan the
  # whole heap after it, tens of milliseconds each; LeakSanitizer still checks the process at its exit.
  # A target whose inputs must stay small (their claims decode to buffers many times their size)
  # gives "max_len=<bytes>" there too.
  local limit=1 leaks=1 length=65536 options given
  for options in "$root"/fuzz/*/"$name.options"; do
    [[ -f "$options" ]] || continue
    given=$(sed -n 's/^timeout=\([0-9]\+\)$/\1/p' "$options")
    [[ -n "$given" ]] && limit=$given
    given=$(sed -n 's/^detect_leaks=\([01]\)$/\1/p' "$options")
    [[ -n "$given" ]] && leaks=$given
    given=$(sed -n 's/^max_len=\([0-9]\+\)$/\1/p' "$options")
    [[ -n "$given" ]] && length=$given
  done
  # Under a virtual X display: the workflow lane and the imports are components and windows.
  # -timeout makes any input that takes longer (a second unless the target says otherwise) a
  # finding; -rss_limit_mb catches unbounded memory. One process fuzzes until the time is up; one
  # that ends at a finding (saved in the findings folder) starts again for the time left, from
  # the corpus as it has grown. (libFuzzer's fork mode starts a new process every few seconds,
  # each paying the target's whole set-up and the rerun of its seeds again: for the targets that
  # build an engine or a world that took most of a short run.) The outer timeout ends a run whose
  # process hangs outside libFuzzer's own alarm. Each process's log goes to <target>.<n>.log
  # and all of them, one after another, to <target>.log.
  local log="$build/logs/$name.log" deadline=$((SECONDS + seconds)) left started part=0
  rm -f "$build/logs/$name".*.log
  : > "$log"
  while left=$((deadline - SECONDS)); (( left > 0 )); do
    part=$((part + 1))
    started=$SECONDS
    (cd "$findings" && timeout --kill-after=30 $((left + 300)) xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$build/fuzz/fuzz_$name" \
        -max_total_time="$left" -timeout="${limit:-1}" -detect_leaks="${leaks:-1}" -rss_limit_mb=2048 -max_len="$length" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "${seeds[@]}") > "$build/logs/$name.$part.log" 2>&1 || true
    cat "$build/logs/$name.$part.log" >> "$log"
    # A process that cannot even start (a finding in its set-up) is not started again at once.
    if (( SECONDS - started < 2 )); then sleep 1; fi
  done
}

pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
  while (( $(jobs -rp | wc -l) >= jobs )); do sleep 1; done
done
wait "${pids[@]}" 2>/dev/null || true

# Each target process keeps its scratch files in a folder of its own in /dev/shm (named after the
# process, fuzz/FuzzSupport.h) and removes it at exit; one that crashed or ran out of time (ended
# at once by libFuzzer) leaves it: those of processes that are gone go now. So do the import
# targets' folders of sounds at the place their seeds name (fuzz/FuzzImports.h).
for folder in /dev/shm/ql-fuzz-*; do
  [[ -d "$folder" ]] || continue
  owner=${folder##*-}
  if [[ "$owner" == sounds ]] || { [[ "$owner" =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null; }; then
    rm -rf "$folder"
  fi
done

printf '%-22s %12s %8s %10s %9s\n' target executions edges features findings
for name in "${targets[@]}"; do
  execs=0 ended=0 cov='?' ft='?'
  for part in "$build/logs/$name".*.log; do
    [[ -f "$part" ]] || continue
    # A process counts the inputs it ran in its last "#<execs> ..." line (pulse, NEW, DONE) and,
    # when it ends at a finding, in its final statistics.
    n=$(grep -a -E -o '^#[0-9]+' "$part" | tail -1 | tr -d '#' || true)
    stat=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]\+\)$/\1/p' "$part" | tail -1)
    (( ${stat:-0} > ${n:-0} )) && n=$stat
    execs=$((execs + ${n:-0}))
    grep -a -q -E '^#[0-9]+[[:space:]]+DONE ' "$part" || ended=$((ended + 1))
    last=$(grep -a -E ' cov: [0-9]+ ft: [0-9]+' "$part" | tail -1 || true)
    if [[ -n "$last" ]]; then
      cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
      ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")
    fi
  done
  found=$(find "$build/findings/$name" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  # Every process that ended before its time did so at a finding, also one that died in its
  # set-up and so left no input behind.
  (( ended > found )) && found=$ended
  printf '%-22s %12s %8s %10s %9s\n' "$name" "$execs" "$cov" "$ft" "$found"
done

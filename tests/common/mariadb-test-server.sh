#!/usr/bin/env bash
# Starts or stops a throwaway MariaDB server for one run of the tests.
#   mariadb-test-server.sh start <runs>   a fresh server for the calling process's run
#   mariadb-test-server.sh stop <runs>    shuts that run's server down and removes it
#
# A run is the process that calls this script (CTest, which then starts the run's tests; or a
# shell, whose tests started by hand then find the same server). Each run gets a server of its
# own in a fresh folder of the temporary folder (${TMPDIR:-/tmp}/qlmariadb.XXXXXX: data, Unix
# socket "sock", pid file, logs; no TCP port), so runs at the same time, in one build folder or
# in several, never share a server, a socket, a port or a database. <runs>/<pid of the run> names
# the run's folder; a test finds it through its parent process (tests/common/QLTestMariaDB.h).
# Servers of runs that died without stopping theirs are stopped by the next start. A run that may
# be killed before it stops its server (a benchmark) names its process in QL_MARIADB_STOP_WITH:
# a watcher of a session of its own then stops the server once that process has gone.
# root connects over the socket without a password; nothing outside these folders is touched.
set -euo pipefail
command=${1:?start or stop}
runs=${2:?folder of the runs}
run=$PPID
entry="$runs/$run"

user_args=()
[[ $(id -u) -eq 0 ]] && user_args=(--user=root)

# Stops the server in the given folder and removes the folder.
stop_server() {
  local folder=$1
  [[ -n "$folder" && -d "$folder" && "${folder##*/}" == qlmariadb.* ]] || return 0
  if [[ -S "$folder/sock" ]]; then
    mariadb-admin --no-defaults -S "$folder/sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  if [[ -f "$folder/pid" ]]; then
    local pid
    pid=$(cat "$folder/pid")
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill "$pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}

# Stops the servers of runs whose process is gone.
stop_orphans() {
  local other
  for other in "$runs"/*; do
    [[ -f "$other" ]] || continue
    local pid=${other##*/}
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    if ! kill -0 "$pid" 2>/dev/null; then
      stop_server "$(cat "$other")"
      rm -f "$other"
    fi
  done
}

case "$command" in
  start)
    mkdir -p "$runs"
    stop_orphans
    # A run that starts a second server gives up its first one.
    [[ -f "$entry" ]] && stop_server "$(cat "$entry")"
    rm -f "$entry"

    folder=$(mktemp -d "${TMPDIR:-/tmp}/qlmariadb.XXXXXX")
    sock="$folder/sock"
    # Temporary tables of its own folder too: servers setting up at the same time in one /tmp
    # can pick the same temporary name.
    mariadb-install-db --no-defaults --datadir="$folder/data" --auth-root-authentication-method=normal \
      --tmpdir="$folder" "${user_args[@]}" >"$folder/install.log" 2>&1 || { cat "$folder/install.log"; rm -rf "$folder"; exit 1; }
    setsid mariadbd --no-defaults --datadir="$folder/data" --socket="$sock" --skip-networking \
      --pid-file="$folder/pid" --log-error="$folder/error.log" --tmpdir="$folder" "${user_args[@]}" \
      </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 300); do
      if mariadb-admin --no-defaults -S "$sock" -uroot ping >/dev/null 2>&1; then
        echo "$folder" >"$entry.new"
        mv "$entry.new" "$entry"
        # The server's process is read now: the folder may be gone with the run's own (a
        # benchmark's home) by the time the run has.
        server_pid=$(cat "$folder/pid" 2>/dev/null || true)
        if [[ "${QL_MARIADB_STOP_WITH:-}" =~ ^[0-9]+$ && "$server_pid" =~ ^[0-9]+$ ]]; then
          setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.5; done
                          is_server() { [[ "$(cat "/proc/$2/comm" 2>/dev/null)" == mariadbd ]]; }
                          is_server "$@" && kill "$2" 2>/dev/null
                          for _ in $(seq 1 100); do is_server "$@" || break; sleep 0.1; done
                          is_server "$@" && kill -9 "$2" 2>/dev/null
                          rm -rf "$3" "$4"' watcher "$QL_MARIADB_STOP_WITH" "$server_pid" "$folder" "$entry" </dev/null >/dev/null 2>&1 &
        fi
        echo "MariaDB test server of run $run on $sock"
        exit 0
      fi
      sleep 0.1
    done
    echo "MariaDB test server did not start:"; cat "$folder/error.log" 2>/dev/null || true
    stop_server "$folder"
    exit 1
    ;;
  stop)
    if [[ -f "$entry" ]]; then
      stop_server "$(cat "$entry")"
      rm -f "$entry"
    fi
    stop_orphans
    ;;
  *)
    echo "usage: $0 start|stop <folder of the runs>" >&2
    exit 2
    ;;
esac

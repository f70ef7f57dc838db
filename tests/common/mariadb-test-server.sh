#!/usr/bin/env bash
# Starts or stops a throwaway MariaDB server for the tests.
#   mariadb-test-server.sh start <folder>   fresh data folder, Unix socket <folder>/sock, no TCP
#   mariadb-test-server.sh stop <folder>    shuts it down and removes the folder
# root connects over the socket without a password; nothing outside <folder> is touched.
set -euo pipefail
command=${1:?start or stop}
folder=${2:?folder}
sock="$folder/sock"

user_args=()
[[ $(id -u) -eq 0 ]] && user_args=(--user=root)

stop_server() {
  if [[ -S "$sock" ]]; then
    mariadb-admin --no-defaults -S "$sock" -uroot shutdown >/dev/null 2>&1 || true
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
}

case "$command" in
  start)
    stop_server
    rm -rf "$folder"
    mkdir -p "$folder"
    mariadb-install-db --no-defaults --datadir="$folder/data" --auth-root-authentication-method=normal \
      "${user_args[@]}" >"$folder/install.log" 2>&1 || { cat "$folder/install.log"; exit 1; }
    setsid mariadbd --no-defaults --datadir="$folder/data" --socket="$sock" --skip-networking \
      --pid-file="$folder/pid" --log-error="$folder/error.log" "${user_args[@]}" \
      </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 300); do
      if mariadb-admin --no-defaults -S "$sock" -uroot ping >/dev/null 2>&1; then
        echo "MariaDB test server on $sock"
        exit 0
      fi
      sleep 0.1
    done
    echo "MariaDB test server did not start:"; cat "$folder/error.log" 2>/dev/null || true
    exit 1
    ;;
  stop)
    stop_server
    rm -rf "$folder"
    ;;
  *)
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
    ;;
esac

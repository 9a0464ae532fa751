# Sourced by the bench_*.sh wrappers: checks that the programs they run are built
# and starts a throw-away private server that goes away when the wrapper ends.
#
#   bench_start_server NAME BUILD_DIR   sets: root, build, admin, bench (the benchmark
#                                       program NAME), scratch, server, port, socket
#                                       (the admin tool's socket option)
#   bench_run_client USER PASSWORD      provisions a safe of TESSARIN_BENCH_RECORDS
#                                       (default 100,000) records spread over
#                                       TESSARIN_BENCH_GROUPS groups (default 1) under a
#                                       master password, with USER a member whose saved
#                                       presentation is the list, and runs the benchmark
#                                       program signed in as USER, headless
# BUILD_DIR is the Release tree (empty: build/bench).

bench_start_server() {
  local name=$1
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${2:-$root/build/bench}
  admin="$build/tools/admin/tessarin-admin"
  bench="$build/bench/$name"
  local program
  for program in "$admin" "$bench"; do
    [ -x "$program" ] || { echo "$name: $program is missing (build it first)" >&2; exit 2; }
  done

  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-$name.XXXXXX")
  chmod 700 "$scratch"
  server="$scratch/server"
  trap bench_stop_server EXIT

  port=$((36000 + RANDOM % 3000))
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  "$root/scripts/local-server" start --datadir "$server" --port "$port" --fast >/dev/null
  socket=(--socket "$server/mysqld.sock")
}

bench_stop_server() {
  "$root/scripts/local-server" stop --datadir "$server" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}

bench_run_client() {
  local user=$1 password=$2
  local records=${TESSARIN_BENCH_RECORDS:-100000}
  local groups=${TESSARIN_BENCH_GROUPS:-1}
  local master="Bench master password"
  "$admin" "${socket[@]}" init --master-password "$master" >/dev/null
  "$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null
  "$admin" "${socket[@]}" seed --records "$records" --groups "$groups" --member "$user" --seed 20240314 >/dev/null
  # The list presentation, which holds every record of the group.
  mariadb --socket "$server/mysqld.sock" -u root TESSARINDB -e "UPDATE APPPREFTABLE SET LASTVIEW = 1"

  mkdir -p "$scratch"/{runtime,home} && chmod 700 "$scratch/runtime"
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
    TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" TESSARIN_BENCH_PASSWORD="$password" \
    TESSARIN_BENCH_MASTER="$master" "$bench"
}

#!/usr/bin/env bash
# Provisions a private safe of 100,000 records under a master password on a
# throw-away server and runs bench_load against it.
#
#   bench/bench_load.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000), TESSARIN_BENCH_ROUNDS and
# TESSARIN_BENCH_ADDS are honoured.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
admin="$build/tools/admin/tessarin-admin"
bench="$build/bench/bench_load"
for program in "$admin" "$bench"; do
  [ -x "$program" ] || { echo "bench_load.sh: $program is missing (build it first)" >&2; exit 2; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-bench-load.XXXXXX")
chmod 700 "$scratch"
server="$scratch/server"
cleanup() {
  "$root/scripts/local-server" stop --datadir "$server" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((36000 + RANDOM % 2000))
while port_in_use "$port"; do port=$((port + 1)); done
"$root/scripts/local-server" start --datadir "$server" --port "$port" --fast >/dev/null

records=${TESSARIN_BENCH_RECORDS:-100000}
user=benchload
password=Bench-Load-2024
socket=(--socket "$server/mysqld.sock")
"$admin" "${socket[@]}" init --master-password "Bench master password" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null
start=$(date +%s%N)
"$admin" "${socket[@]}" seed --records "$records" --member "$user" --seed 20240314 >/dev/null
tenths=$((($(date +%s%N) - start) / 100000000))
echo "seed:   $records records in $((tenths / 10)).$((tenths % 10)) s (tessarin-admin seed)"

mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
XDG_RUNTIME_DIR="$scratch/runtime" TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" \
  TESSARIN_BENCH_PASSWORD="$password" "$bench"

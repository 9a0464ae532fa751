#!/usr/bin/env bash
# Provisions a private safe of 100,000 records in one group under a master
# password on a throw-away server and runs bench_mainview against it.
#
#   bench/bench_mainview.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000) is honoured.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
admin="$build/tools/admin/tessarin-admin"
bench="$build/bench/bench_mainview"
for program in "$admin" "$bench"; do
  [ -x "$program" ] || { echo "bench_mainview.sh: $program is missing (build it first)" >&2; exit 2; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-bench-view.XXXXXX")
chmod 700 "$scratch"
server="$scratch/server"
cleanup() {
  "$root/scripts/local-server" stop --datadir "$server" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((38000 + RANDOM % 2000))
while port_in_use "$port"; do port=$((port + 1)); done
"$root/scripts/local-server" start --datadir "$server" --port "$port" --fast >/dev/null

records=${TESSARIN_BENCH_RECORDS:-100000}
user=benchview
password=Bench-View-2024
master="Bench master password"
socket=(--socket "$server/mysqld.sock")
"$admin" "${socket[@]}" init --master-password "$master" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null
"$admin" "${socket[@]}" seed --records "$records" --groups 1 --member "$user" --seed 20240314 >/dev/null
# The list presentation, which holds every record of the group.
mariadb --socket "$server/mysqld.sock" -u root TESSARINDB -e "UPDATE APPPREFTABLE SET LASTVIEW = 1"

mkdir -p "$scratch"/{runtime,home} && chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
  TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" TESSARIN_BENCH_PASSWORD="$password" \
  TESSARIN_BENCH_MASTER="$master" "$bench"

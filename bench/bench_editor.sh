#!/usr/bin/env bash
# Provisions a private safe of 100,000 records in one group under a master
# password on a throw-away server and runs bench_editor against it.
#
#   bench/bench_editor.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000) is honoured.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_editor "${1:-}"

records=${TESSARIN_BENCH_RECORDS:-100000}
user=benchedit
password=Bench-Edit-2024
master="Bench master password"
"$admin" "${socket[@]}" init --master-password "$master" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null
"$admin" "${socket[@]}" seed --records "$records" --groups 1 --member "$user" --seed 20240314 >/dev/null
# The list presentation, which holds every record of the group.
mariadb --socket "$server/mysqld.sock" -u root TESSARINDB -e "UPDATE APPPREFTABLE SET LASTVIEW = 1"

mkdir -p "$scratch"/{runtime,home} && chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
  TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" TESSARIN_BENCH_PASSWORD="$password" \
  TESSARIN_BENCH_MASTER="$master" "$bench"

#!/usr/bin/env bash
# Provisions a private safe of 100,000 records under a master password on a
# throw-away server and runs bench_load against it.
#
#   bench/bench_load.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000), TESSARIN_BENCH_ROUNDS and
# TESSARIN_BENCH_ADDS are honoured.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_load "${1:-}"

records=${TESSARIN_BENCH_RECORDS:-100000}
user=benchload
password=Bench-Load-2024
"$admin" "${socket[@]}" init --master-password "Bench master password" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null
start=$(date +%s%N)
"$admin" "${socket[@]}" seed --records "$records" --member "$user" --seed 20240314 >/dev/null
tenths=$((($(date +%s%N) - start) / 100000000))
echo "seed:   $records records in $((tenths / 10)).$((tenths % 10)) s (tessarin-admin seed)"

mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
XDG_RUNTIME_DIR="$scratch/runtime" TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" \
  TESSARIN_BENCH_PASSWORD="$password" "$bench"

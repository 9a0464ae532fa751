#!/usr/bin/env bash
# Runs bench_vid: writing and reading a 100,000-record vID file, then imports
# into a private safe (under a master password) on a throw-away server beside
# the same number of plain record writes.
#
#   bench/bench_vid.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000) and TESSARIN_BENCH_IMPORTS (default
# "10000,100000") are honoured.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_vid "${1:-}"

user=benchvid
password=Bench-Vid-2025
"$admin" "${socket[@]}" init --master-password "Bench master password" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --type 7 --group 7 --data 63 >/dev/null

mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
XDG_RUNTIME_DIR="$scratch/runtime" TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" \
  TESSARIN_BENCH_PASSWORD="$password" "$bench"

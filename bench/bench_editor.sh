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

bench_run_client benchedit Bench-Edit-2024

#!/usr/bin/env bash
# Provisions a private safe of 100,000 records in ten groups of about 10,000
# under a master password on a throw-away server and runs bench_group_delete
# against it.
#
#   bench/bench_group_delete.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_group_delete "${1:-}"

TESSARIN_BENCH_GROUPS=${TESSARIN_BENCH_GROUPS:-10} bench_run_client benchdelete Bench-Delete-2024

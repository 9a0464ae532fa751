#!/usr/bin/env bash
# Provisions a private safe of 100,000 records in one group under a master
# password on a throw-away server and runs bench_import against it.
#
#   bench/bench_import.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_RECORDS (default 100000) and TESSARIN_BENCH_IMPORT (records in the
# imported file, default 100000) are honoured.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_import "${1:-}"

bench_run_client benchimport Bench-Import-2024

#!/usr/bin/env bash
# Provisions a private safe with many accounts and a large audit trail on a
# throw-away server and runs bench_session against it.
#
#   bench/bench_session.sh [BUILD_DIR]     (scripts/bench passes its Release tree)
#
# TESSARIN_BENCH_EVENTS (default 100000), TESSARIN_BENCH_USERS (default 1000),
# TESSARIN_BENCH_ROUNDS and TESSARIN_BENCH_ADDS are honoured.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/bench-server.sh"
bench_start_server bench_session "${1:-}"

events=${TESSARIN_BENCH_EVENTS:-100000}
accounts=${TESSARIN_BENCH_USERS:-1000}
user=benchsession
password=Bench-Session-2024
"$admin" "${socket[@]}" init --master-password "Bench master password" >/dev/null
"$admin" "${socket[@]}" add-user "$user" --account-password "$password" --full-name "Bench Session" >/dev/null
"$admin" "${socket[@]}" add-group "Shared" >/dev/null
"$admin" "${socket[@]}" add-member "Shared" "$user" >/dev/null

# Accounts and log rows as other clients would have left them; the client only reads them.
mariadb --no-defaults --socket="$server/mysqld.sock" --user=root TESSARINDB <<SQL
INSERT INTO USERTABLE SELECT CONCAT('BE', LPAD(HEX(seq), 14, '0')), CONCAT('user', seq), '', 'Standalone',
  0, 0, 7, 0, 1, 0 FROM seq_1_to_${accounts};
INSERT INTO mysql.user_info (USER, FULL_NAME, DESCRIPTION, EMAIL, CONTACT_INFORMATION)
  SELECT CONCAT('user', seq), CONCAT('User ', seq), 'Synthetic account', CONCAT('user', seq, '@example.org'),
  '+41 00 000 00 00' FROM seq_1_to_${accounts};
INSERT INTO USERGROUPTABLE SELECT g.UID, CONCAT('BE', LPAD(HEX(seq), 14, '0'))
  FROM seq_1_to_${accounts} JOIN GROUPTABLE g WHERE g.UID NOT IN (SELECT USERID FROM USERTABLE);
INSERT INTO EVENTLOGGERTABLE SELECT ELT(1 + seq % 3, 'Add record', 'Edit record ', 'Delete record'),
  ELT(1 + seq % 3, 'Record added', 'Record edited', 'Record deleted'), CONCAT('Record number ', seq),
  NOW() - INTERVAL seq MINUTE, CONCAT('user', seq % ${accounts}), 'DESKTOP-BENCH' FROM seq_1_to_${events};
SQL
echo "safe:   $accounts synthetic accounts, $events log rows"

TESSARIN_BENCH_PORT="$port" TESSARIN_BENCH_USER="$user" TESSARIN_BENCH_PASSWORD="$password" "$bench"

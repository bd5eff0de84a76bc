#!/usr/bin/env bash
# A fault campaign on vatrix-cli, in three legs:
# - N random kills (default 200) of month-wide changes (recalc, carry-over, set-months,
#   month-delete) at the table engine's crash points, each followed by a list, a check, the ANPIS
#   export, a month-add and a backup that is verified and restored elsewhere, in a random order;
# - every command that changes data or writes a file, on a small disk left with 0, 1, 2 ... pages
#   free (needs root for the tmpfs; skipped otherwise);
# - every command on tables damaged in the usual ways, verify and restore on hostile archives.
# Each leg prints its runs, the failures reported and the inconsistencies found (which must be 0).
#   scripts/fault_campaign.sh [N] [SEED]
# With VATRIX_DBF_SYNC=off in the environment the tables are not synced (faster, same kills).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-200}"
seed="${2:-0}"
[ -f build/CMakeCache.txt ] || scripts/build.sh
cmake --build build -j "$(nproc)" --target cli_crash_loop_tests cli_fault_legs_tests vatrix-cli
status=0
QT_QPA_PLATFORM=offscreen VATRIX_CRASH_ROUNDS="$rounds" VATRIX_CRASH_SEED="$seed" \
  build/tests/crash/cli_crash_loop_tests --gtest_filter='CliCrashLoopCampaign.*' --gtest_brief=1 || status=1
QT_QPA_PLATFORM=offscreen VATRIX_CRASH_ROUNDS="$rounds" \
  build/tests/crash/cli_fault_legs_tests --gtest_filter='CliFaultCampaign.*' --gtest_brief=1 || status=1
exit "$status"

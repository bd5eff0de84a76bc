#!/usr/bin/env bash
# A fault campaign on vatrix-cli: N random kills (default 200) of month-wide changes (recalc,
# carry-over, set-months, month-delete) at the table engine's crash points, each followed by a
# list, a check, the ANPIS export, a month-add and a backup that is verified and restored
# elsewhere, in a random order. Prints the kills, the recoveries and the inconsistencies found (which must be 0).
#   scripts/fault_campaign.sh [N] [SEED]
# With VATRIX_DBF_SYNC=off in the environment the tables are not synced (faster, same kills).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-200}"
seed="${2:-0}"
[ -f build/CMakeCache.txt ] || scripts/build.sh
cmake --build build -j "$(nproc)" --target cli_crash_loop_tests vatrix-cli
QT_QPA_PLATFORM=offscreen VATRIX_CRASH_ROUNDS="$rounds" VATRIX_CRASH_SEED="$seed" \
  build/tests/crash/cli_crash_loop_tests --gtest_filter='CliCrashLoopCampaign.*' --gtest_brief=1

#!/usr/bin/env bash
# Runs the main build's tests again under faked dates (libfaketime), so that a test that depends
# on today fails the day it is written, not a year later: 29 February of the next leap year, and
# ten seconds before the end of this year (the suite then crosses midnight and a new year).
# Usage: scripts/faked_dates.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/../build"

year=$(date +%Y)
leap=$year
is_leap() { (( ($1 % 4 == 0 && $1 % 100 != 0) || $1 % 400 == 0 )); }
# the next 29 February that is not behind us
while ! is_leap "$leap" || [[ "$leap-02-29" < "$(date +%F)" ]]; do leap=$((leap + 1)); done

# Each process keeps its own fake clock (a process killed while holding libfaketime's shared
# memory would stop every other); timers and waits keep the real monotonic clock.
export FAKETIME_DISABLE_SHM=1 FAKETIME_DONT_FAKE_MONOTONIC=1
export QT_QPA_PLATFORM=offscreen
status=0
for moment in "$leap-02-29 10:00:00" "$year-12-31 23:59:50"; do
  echo "== the tests on $moment (faked)"
  start=$SECONDS
  faketime "$moment" ctest --output-on-failure -j "$(nproc)" "$@" || status=1
  echo "== $moment: $((SECONDS - start)) s"
done
exit $status

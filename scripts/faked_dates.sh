#!/usr/bin/env bash
# Runs the main build's tests again under faked dates (libfaketime), so that a test that depends
# on today fails the day it is written, not a year later: 29 February of the next leap year, and
# ten seconds before the end of this year (the suite then crosses midnight and a new year).
# Usage: scripts/faked_dates.sh [extra ctest arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../build"

year=$(date +%Y)
leap=$year
is_leap() { (( ($1 % 4 == 0 && $1 % 100 != 0) || $1 % 400 == 0 )); }
# the next 29 February that is not behind us
while ! is_leap "$leap" || [[ "$leap-02-29" < "$(date +%F)" ]]; do leap=$((leap + 1)); done

# libfaketime is preloaded with an offset from the real clock: every process, children included,
# sees the same moving fake time. Its shared semaphore (taken at every reading of the clock) is
# refused by a small preloaded shim, since a test process killed on purpose (the crash loops)
# while holding it would stop every other process of the run. Timers and waits keep the real
# monotonic clock.
library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -1)
[ -n "$library" ] || { echo "libfaketime is not installed (scripts/deps.sh installs it)"; exit 1; }
shim="$PWD/no_shared_clock.so"
cc -shared -fPIC -O2 -o "$shim" "$here/faked_dates/no_shared_clock.c" -ldl
export FAKETIME_DONT_FAKE_MONOTONIC=1
unset FAKETIME_SHARED
export QT_QPA_PLATFORM=offscreen
status=0
for moment in "$leap-02-29 10:00:00" "$year-12-31 23:59:50"; do
  echo "== the tests on $moment (faked)"
  start=$SECONDS
  offset=$(( $(date -d "$moment" +%s) - $(date +%s) ))
  LD_PRELOAD="$shim:$library" FAKETIME="+${offset}" ctest --output-on-failure -j "$(nproc)" "$@" || status=1
  echo "== $moment: $((SECONDS - start)) s"
done
exit $status

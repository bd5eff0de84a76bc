#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# the engines under AddressSanitizer + UndefinedBehaviorSanitizer first: the main run stays last
scripts/sanitize.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(nproc)" "$@")
# and again on two faked days: a leap day and the last seconds of the year
scripts/faked_dates.sh "$@"

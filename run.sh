#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vatrix on its local data folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --run
scripts/build.sh
exec build/app/Vatrix "$@"

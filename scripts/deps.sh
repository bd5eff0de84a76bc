#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vatrix need.
# Only the missing ones are installed; sudo is used only when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev zlib1g-dev libsodium-dev
  # the remote-backup tests make a self-signed certificate for vatrix-server on the loopback
  openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbfread python3-xlrd python3-openpyxl
  unrtf libxml2-utils
  # the tests run again under faked dates (scripts/faked_dates.sh)
  libfaketime
  # the tests that print documents the way the office does (ctest label "render"): LibreOffice,
  # fonts with the metrics of the usual office fonts, and poppler to count and read PDF pages
  libreoffice-writer libreoffice-calc poppler-utils
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
)
if [ "${1:-}" = "--run" ]; then
  packages+=(xdg-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

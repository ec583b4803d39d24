#!/usr/bin/env bash
# Installs every Debian package Quiravo needs to build, test and run its demo.
# Idempotent: when everything is installed already it changes nothing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-ibase qt6-translations-l10n
  firebird3.0-server firebird3.0-utils firebird-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liborcus-dev libfreexl-dev libxlsxwriter-dev
  libminizip-dev clang-format
  clang libclang-rt-14-dev
  xvfb xauth imagemagick fonts-liberation openbox xdotool
)
missing=()
for p in "${packages[@]}"; do
  # The status read whole, then compared (no pipe into grep -q under pipefail).
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == *"install ok installed"* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Instalando: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

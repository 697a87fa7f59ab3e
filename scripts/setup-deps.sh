#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the fixtures and the benchmarks need.
# Safe to run again: packages already present are skipped.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  libgtest-dev qt6-base-dev libxcb1-dev libzip-dev zlib1g-dev libdeflate-dev
  zip unzip arj arc nomarch lhasa jlha-utils unar 7zip gcab cabextract libdeflate-tools
  ncompress sharutils python3 jq time valgrind xvfb xauth xdotool desktop-file-utils fonts-dejavu-core
  xdg-utils openbox x11-utils trayer shared-mime-info fusefat dosfstools bindfs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

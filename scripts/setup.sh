#!/usr/bin/env bash
# Installs what building, running and testing Lumarex needs (Debian, as root
# or through sudo). Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-serialport-dev libhidapi-dev libgl-dev
  libbenchmark-dev
  clang libclang-rt-14-dev llvm
  fonts-crosextra-carlito fonts-dejavu-core
  xvfb xauth x11-apps x11-utils imagemagick xdotool
  udev openssl ca-certificates
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages Lumarex needs (as root or through sudo). Safe
# to run again: it installs only what is missing.
# Usage: scripts/setup.sh [--run | --test]
#   --run   what building and running the application needs (the default;
#           scripts/run.sh)
#   --test  that, and what the tests, checks and scripts need besides: the
#           Windows cross compiler and Wine, Clang and LLVM for the
#           sanitizer and fuzz builds, lld and ccache (scripts/build.sh
#           uses them where present), a virtual X server, xprop and a
#           window manager, openssl, mkfs.vfat (scripts/test.sh,
#           scripts/check.sh), dpkg-buildflags (scripts/check.sh package),
#           xdotool and ImageMagick (scripts/screenshot.sh)
# Without root it installs through sudo; where there is no sudo, or sudo
# would ask for a password, it prints the commands to run as root.
set -euo pipefail

mode="${1:---run}"

run_packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-serialport-dev libhidapi-dev libgl-dev
  fonts-crosextra-carlito fonts-dejavu-core
  udev ca-certificates
)
test_packages=(
  clang libclang-rt-14-dev llvm lld ccache
  xvfb xauth x11-utils openbox imagemagick xdotool
  openssl dosfstools dpkg-dev
  g++-mingw-w64-x86-64-posix wine64
)

case "$mode" in
  --run) packages=("${run_packages[@]}") ;;
  --test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--run | --test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  # What is run, and what is shown to be run by hand: the same two commands.
  update=(apt-get update -qq)
  install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}")
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    # A sudo that would ask for a password (or refuse this user) would stop
    # here at its prompt, with nothing said of what it was to run.
    why=""
    if ! command -v sudo > /dev/null; then
      why="there is no sudo here"
    elif ! sudo -n true 2> /dev/null; then
      why="sudo here asks for a password or refuses this user"
    fi
    if [ -n "$why" ]; then
      echo "$0: these Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and $why. As root, run" >&2
      echo "  ${update[*]} && ${install[*]}" >&2
      echo "(or give this user sudo without a password), then run this again." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" "${update[@]}"
  "${sudo_cmd[@]}" "${install[@]}"
fi

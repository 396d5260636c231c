#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# With --windows it also installs the Windows cross build (mingw-w64, widl, windres, zlib for
# mingw) and Wine to run its tests; without it the Linux-only path installs nothing of these.
set -euo pipefail
WINDOWS=0
for arg in "$@"; do
  case "$arg" in
    --windows) WINDOWS=1 ;;
    *) echo "usage: setup.sh [--windows]" >&2; exit 2 ;;
  esac
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PACKAGES=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  zlib1g-dev libssl-dev openssl libexpat1-dev libpcre2-dev libcurl4-openssl-dev libgsf-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmicrohttpd-dev
  python3 wamerican procps libgoogle-perftools-dev help2man
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm run the peer .msg readers of the cross-check tests. A machine may already
# carry a Node.js build of another origin that bundles npm and conflicts with Debian's npm
# package: the commands are what the tests need, so only install the packages when a command
# is missing.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$WINDOWS" -eq 1 ]; then
  WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-i686
    libz-mingw-w64-dev libwine-dev wine wine64 wine32:i386)
  missing=()
  for p in "${WINDOWS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # The 32-bit Wine loader runs the 32-bit programs; its libraries come from i386.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $SUDO dpkg --add-architecture i386
    fi
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

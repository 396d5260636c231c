#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
set -euo pipefail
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

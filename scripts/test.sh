#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test, fuzz seed replay included.
# With --windows it then also cross-builds the Windows programs and the add-in DLL and runs
# their tests under Wine (as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS=0
for arg in "$@"; do
  case "$arg" in
    --windows) WINDOWS=1 ;;
    *) echo "usage: test.sh [--windows]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh "$@"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test -j "$(nproc)"
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 600
if [ "$WINDOWS" -eq 1 ]; then
  cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQRV_LINUX_QRV="$PWD/build/test/src/apps/qrv"
  cmake --build build/windows -j "$(nproc)"
  status=0
  ctest --test-dir build/windows --output-on-failure -j "$(nproc)" --timeout 900 || status=$?
  # The Wine server of the build's prefix outlives the tests: stop it.
  WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -k 2>/dev/null || true
  exit "$status"
fi

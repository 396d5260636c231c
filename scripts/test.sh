#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test, fuzz seed replay included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test -j "$(nproc)"
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 600

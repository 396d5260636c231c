#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs what the build needs, builds the
# release tree and prints the thumbprint table of each bundled sample message, computed as
# the Junk command computes it before reporting it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target qrv
build/release/src/apps/qrv thumbprints data/samples/*.eml

#!/usr/bin/env bash
# The Windows program must print the same tables as the Linux one: runs both over the shared
# corpus, the bundled samples and the message seeds (plain table, --report-body and --json,
# through the capture and raw) and compares every output byte for byte. Messages on standard
# error are shown when they differ but do not fail the check (system error texts differ; the
# Windows console's line ends are ignored).
# usage: scripts/compare-windows.sh LINUX_QRV WINDOWS_QRV_EXE [WORK_DIR]
set -euo pipefail
linux=$(realpath "$1"); windows=$(realpath "$2")
cd "$(dirname "$0")/.."
work=${3:-$(mktemp -d)}
mkdir -p "$work"
bash scripts/dump-outputs.sh "$linux" "$work/linux" >/dev/null
QRV_RUNNER=cmake/wine-run.sh bash scripts/dump-outputs.sh "$windows" "$work/windows" >/dev/null
status=0
for out in "$work"/linux/*; do
  name=$(basename "$out")
  case "$name" in
    *.err) if ! tr -d '\r' <"$work/windows/$name" | cmp -s "$out" -; then
             echo "note: $name differs"
             tr -d '\r' <"$work/windows/$name" | diff "$out" - | head -10 || true
           fi ;;
    *) if cmp -s "$out" "$work/windows/$name"; then
         echo "same: $name ($(wc -c <"$out") bytes)"
       else
         echo "DIFFERENT: $name"; diff "$out" "$work/windows/$name" | head -20 || true; status=1
       fi ;;
  esac
done
exit "$status"

#!/usr/bin/env bash
# Dumps every output of `qrv thumbprints` that must stay byte-identical across a change that
# is meant to keep results: the plain table, --report-body and --json, in the capture and the
# raw mode, over the shared corpus, the bundled samples and the message fuzz seeds.
# usage: scripts/dump-outputs.sh QRV_BINARY OUT_DIR      then: diff -r OLD_DIR NEW_DIR
# QRV_RUNNER, when set, is put before the program (cmake/wine-run.sh for qrv.exe).
set -euo pipefail
qrv=$(realpath "$1"); out=$2
runner=(); [ -n "${QRV_RUNNER:-}" ] && runner=("$(realpath "$QRV_RUNNER")")
cd "$(dirname "$0")/.."
mkdir -p "$out"
mapfile -t files < <( { ls -d ../shared/corpus/* data/samples/*.eml fuzz/seeds/mime_message/* 2>/dev/null; } \
  | grep -v -e '/README.md$' -e '\.py$' | LC_ALL=C sort)
for mode in capture raw; do
  flag=(); [ "$mode" = raw ] && flag=(--raw)
  for fmt in table report-body json; do
    fflag=(); [ "$fmt" = table ] || fflag=("--$fmt")
    "${runner[@]}" "$qrv" thumbprints "${flag[@]}" "${fflag[@]}" "${files[@]}" >"$out/$mode.$fmt" 2>"$out/$mode.$fmt.err" || true
  done
done
echo "dumped ${#files[@]} files into $out"

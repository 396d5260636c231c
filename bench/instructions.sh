#!/usr/bin/env bash
# Instruction counts of qrv under callgrind, which do not depend on the machine's load:
#   one-file run   `qrv thumbprints --raw` on data/samples/spam-html-phone.eml, in all
#   corpus         the shared corpus and the samples in one process, in all and per message
#   large          the generated large messages (bench/make_large_messages.py: base64
#                  attachments and HTML bodies), per byte of message
#
#   bash bench/instructions.sh [QRV_BINARY]     (default build/release/src/apps/qrv)
# Needs valgrind (installed with apt-get when missing) and a release build of qrv.
set -euo pipefail
cd "$(dirname "$0")/.."
QRV=${1:-build/release/src/apps/qrv}
command -v valgrind >/dev/null || { apt-get update -qq && apt-get install -y -qq valgrind >/dev/null; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Total instructions of a command.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$@" >/dev/null 2>"$out/log" || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}

one=$(count "$QRV" thumbprints --raw data/samples/spam-html-phone.eml)
printf 'one-file run: %s instructions\n' "$one"
corpus=(../shared/corpus/*.txt ../shared/corpus/*.raw data/samples/*.eml)
all=$(count "$QRV" thumbprints --raw "${corpus[@]}")
printf 'corpus in one process: %s instructions for %d messages, %d per message\n' \
  "$all" "${#corpus[@]}" "$((all / ${#corpus[@]}))"
mkdir -p "$out/large"
python3 bench/make_large_messages.py "$out/large" "${LARGE:-20}"
large=$(count "$QRV" thumbprints --raw "$out"/large/*.eml)
bytes=$(cat "$out"/large/*.eml | wc -c)
printf 'large messages: %s instructions for %d bytes, %d per byte\n' "$large" "$bytes" "$((large / bytes))"

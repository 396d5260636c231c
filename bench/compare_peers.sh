#!/usr/bin/env bash
# Whole-process comparison: messages per second of `qrv thumbprints --raw` against the two
# Debian programs that compute spam digests of the same messages locally (pyzor and razor),
# each run once in one process over the same corpus. Nothing leaves the machine: razor gets
# a home directory whose configuration turns discovery off and names only 127.0.0.1.
#
#   bash bench/compare_peers.sh [REPEAT]     (REPEAT copies of the corpus, default 20;
#                                             RUNS=n runs of each program, the best kept)
#
# Installs pyzor and razor with apt-get when missing, builds the release tree, prints the
# times, the rates and the ratios, and the time of a one-file run of qrv.
set -euo pipefail
cd "$(dirname "$0")/.."
REPEAT=${1:-20}
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
need=()
command -v pyzor >/dev/null || need+=(pyzor)
command -v razor-check >/dev/null || need+=(razor)
command -v bc >/dev/null || need+=(bc)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get update -qq && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
bash scripts/setup.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target qrv >/dev/null
QRV=build/release/src/apps/qrv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/msgs" "$work/razor"
corpus=(../shared/corpus/*.txt ../shared/corpus/*.raw data/samples/*.eml)
n=0
for r in $(seq 1 "$REPEAT"); do
  for f in "${corpus[@]}"; do
    n=$((n + 1))
    cp "$f" "$work/msgs/$n.eml"
    # mbox: a From_ line before each message, body lines starting with "From " quoted.
    { printf 'From bench@localhost Thu Jan  1 00:00:00 2026\n'; sed 's/^From />From /' "$f"; printf '\n'; } >> "$work/corpus.mbox"
  done
done
cat > "$work/razor/razor-agent.conf" <<CONF
turn_off_discovery     = 1
logfile                = /dev/null
debuglevel             = 0
razorhome              = $work/razor
listfile_catalogue     = servers.catalogue.lst
listfile_nomination    = servers.nomination.lst
listfile_discovery     = servers.discovery.lst
CONF
for l in catalogue nomination discovery; do echo 127.0.0.1 > "$work/razor/servers.$l.lst"; done

# Wall time of one run, and the best of RUNS runs (the machine may be shared: the best run
# is the one least disturbed by other work).
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
best() {
  local runs=$1 b="" t
  shift
  for _ in $(seq 1 "$runs"); do
    t=$(seconds "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" -eq 1 ]; then b=$t; fi
  done
  echo "$b"
}
RUNS=${RUNS:-5}
t_qrv=$(best "$RUNS" "$QRV" thumbprints --raw "$work"/msgs/*.eml)
t_pyzor=$(best "$RUNS" sh -c "pyzor -s mbox digest < '$work/corpus.mbox'")
t_razor=$(best "$RUNS" razor-check -home="$work/razor" -H -M "$work/corpus.mbox")
one=$(best 20 "$QRV" thumbprints --raw data/samples/spam-html-phone.eml)

rate() { echo "scale=1; $n / $1" | bc -l; }
printf 'messages: %d (%d copies of %d files); best of %d runs each\n' "$n" "$REPEAT" "${#corpus[@]}" "$RUNS"
printf '%-28s %8.3f s  %10s msg/s\n' "qrv thumbprints --raw" "$t_qrv" "$(rate "$t_qrv")"
printf '%-28s %8.3f s  %10s msg/s\n' "pyzor digest" "$t_pyzor" "$(rate "$t_pyzor")"
printf '%-28s %8.3f s  %10s msg/s\n' "razor-check -H" "$t_razor" "$(rate "$t_razor")"
printf 'ratio qrv/pyzor: %.1f   ratio qrv/razor: %.1f\n' "$(echo "$t_pyzor / $t_qrv" | bc -l)" "$(echo "$t_razor / $t_qrv" | bc -l)"
printf 'one-file run of qrv thumbprints (best of 20): %.1f ms\n' "$(echo "$one * 1000" | bc -l)"

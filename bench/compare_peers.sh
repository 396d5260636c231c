#!/usr/bin/env bash
# Whole-process comparison: messages per second of `qrv thumbprints --raw` against the two
# Debian programs that compute spam digests of the same messages locally (pyzor and razor),
# each run once in one process over the same messages. Nothing leaves the machine: razor
# gets a home directory whose configuration turns discovery off and names only 127.0.0.1.
#
#   bash bench/compare_peers.sh [REPEAT]     (REPEAT copies of the corpus, default 20;
#                                             RUNS=n runs of each program in turn, the
#                                             median kept)
#
# Two message sets, each given to every program (as one mbox where a peer wants one):
#   small  the shared corpus and the samples, REPEAT times;
#   large  the corpus once plus generated messages: base64 attachments of 100 KB to 1 MB
#          and HTML bodies of 200 KB to 1 MB (LARGE=n of each, default 20).
# Installs pyzor and razor with apt-get when missing, builds the release tree, prints for
# each set the median time, the rate, the median processor time, the peak resident memory
# (KB, largest of the runs) and the ratios, then the time of a one-file run of qrv.
set -euo pipefail
cd "$(dirname "$0")/.."
REPEAT=${1:-20}
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
need=()
command -v pyzor >/dev/null || need+=(pyzor)
command -v razor-check >/dev/null || need+=(razor)
command -v bc >/dev/null || need+=(bc)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get update -qq && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
bash scripts/setup.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target qrv >/dev/null
QRV=${QRV:-build/release/src/apps/qrv}  # QRV=path compares another build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/razor"
corpus=(../shared/corpus/*.txt ../shared/corpus/*.raw data/samples/*.eml)

# Copies the given files into $work/SET/ as n.eml and appends each to $work/SET.mbox (a
# From_ line before each message, body lines starting with "From " quoted).
add_to_set() {
  local set=$1 f n
  shift
  mkdir -p "$work/$set"
  n=$(find "$work/$set" -name '*.eml' | wc -l)
  for f in "$@"; do
    n=$((n + 1))
    cp "$f" "$work/$set/$n.eml"
    { printf 'From bench@localhost Thu Jan  1 00:00:00 2026\n'; sed 's/^From />From /' "$f"; printf '\n'; } >> "$work/$set.mbox"
  done
}
for _ in $(seq 1 "$REPEAT"); do add_to_set small "${corpus[@]}"; done

# Large messages, the same bytes at every run (fixed seed).
LARGE=${LARGE:-20}
mkdir -p "$work/gen"
python3 bench/make_large_messages.py "$work/gen" "$LARGE"
add_to_set large "${corpus[@]}" "$work"/gen/*.eml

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

# One run of a command: its wall seconds, processor seconds (user + system, of every process
# it waited for) and peak resident memory (KB, its largest process). A Python parent reads
# the clock and the child's accounting (wait4) to the microsecond, around the child alone:
# a shell `date` or GNU time's hundredths of a second would weigh on the 50 ms runs of the
# small set. GNU time stays in between for the peak memory, which it reads from a process of
# its own (a child forked from Python would first carry Python's memory).
run_once() {
  python3 -c '
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", sys.argv[1]] + sys.argv[2:],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, _, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
child.returncode = 0  # reaped above
with open(sys.argv[1]) as f:
    peak = f.read().split()[-1]
print("%.6f %.6f %s" % (wall, usage.ru_utime + usage.ru_stime, peak))' "$work/peak" "$@"
}

# Median wall time, median processor time and largest peak resident memory (KB) of the runs
# listed in FILE (one "SECONDS CPU_SECONDS KB" line each), as one such line. The machine may
# be shared: the median is the figure least moved by other work, and processor time is moved
# less than wall time.
RUNS=${RUNS:-5}
medians() {
  local mid=$(( ($(wc -l < "$1") + 1) / 2 ))
  printf '%s %s %s\n' "$(cut -d' ' -f1 "$1" | sort -g | sed -n "${mid}p")" \
    "$(cut -d' ' -f2 "$1" | sort -g | sed -n "${mid}p")" "$(cut -d' ' -f3 "$1" | sort -g | tail -n 1)"
}

report_set() {
  local set=$1 n t_qrv c_qrv m_qrv t_pyzor c_pyzor m_pyzor t_razor c_razor m_razor
  n=$(find "$work/$set" -name '*.eml' | wc -l)
  # The three programs run in turn (qrv, pyzor, razor, qrv, ...), so that a change in the
  # machine's speed during the rounds weighs on all three alike.
  rm -f "$work/runs."*
  for _ in $(seq 1 "$RUNS"); do
    run_once "$QRV" thumbprints --raw "$work/$set"/*.eml >> "$work/runs.qrv"
    run_once sh -c "pyzor -s mbox digest < '$work/$set.mbox'" >> "$work/runs.pyzor"
    run_once razor-check -home="$work/razor" -H -M "$work/$set.mbox" >> "$work/runs.razor"
  done
  read -r t_qrv c_qrv m_qrv < <(medians "$work/runs.qrv")
  read -r t_pyzor c_pyzor m_pyzor < <(medians "$work/runs.pyzor")
  read -r t_razor c_razor m_razor < <(medians "$work/runs.razor")
  rate() { echo "scale=1; $n / $1" | bc -l; }
  ratio() { echo "$1 / $2" | bc -l; }
  printf '\nset %s: %d messages, %s MB; median of %d runs each, in turn\n' "$set" "$n" \
    "$(du -sm "$work/$set" | cut -f1)" "$RUNS"
  printf '%-24s %8s %12s %12s %10s\n' program seconds msg/s "cpu seconds" "peak KB"
  printf '%-24s %8.3f %12s %12.3f %10s\n' "qrv thumbprints --raw" "$t_qrv" "$(rate "$t_qrv")" "$c_qrv" "$m_qrv"
  printf '%-24s %8.3f %12s %12.3f %10s\n' "pyzor digest" "$t_pyzor" "$(rate "$t_pyzor")" "$c_pyzor" "$m_pyzor"
  printf '%-24s %8.3f %12s %12.3f %10s\n' "razor-check -H" "$t_razor" "$(rate "$t_razor")" "$c_razor" "$m_razor"
  printf 'ratio qrv/pyzor: %.1f (processor time %.1f)   ratio qrv/razor: %.1f (processor time %.1f)\n' \
    "$(ratio "$t_pyzor" "$t_qrv")" "$(ratio "$c_pyzor" "$c_qrv")" \
    "$(ratio "$t_razor" "$t_qrv")" "$(ratio "$c_razor" "$c_qrv")"
}
report_set small
report_set large

rm -f "$work/runs.one"
for _ in $(seq 1 21); do run_once "$QRV" thumbprints --raw data/samples/spam-html-phone.eml >> "$work/runs.one"; done
read -r one _ _ < <(medians "$work/runs.one")
printf '\none-file run of qrv thumbprints (median of 21): %.0f ms\n' "$(echo "$one * 1000" | bc -l)"

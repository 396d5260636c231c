#!/usr/bin/env bash
# The main job, end to end, on embedded defaults: installs what the build needs, builds qrv and
# the add-in module, lays out a sample mail profile (a Maildir store whose Inbox holds spam in
# several shapes and one meeting request), starts the loopback report sink, registers the
# add-in in a scratch registry pointed at that sink, reports the spam with `qrv junk` exactly
# as the "Junk" button does in Outlook, and prints what the sink recorded and where every item
# went. Everything lives in a temporary directory: the user's registry file and mail are never
# touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target qrv QrvOutlookHelper
qrv="$root/build/release/src/apps/qrv"
module="$root/build/release/src/addin/libQrvOutlookHelper.so"

work=$(mktemp -d /tmp/qrv-demo-XXXXXX)
sink_pid=""
cleanup() {
  [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null && wait "$sink_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A scratch world: registry, data folders and the shell's "open" all point into $work.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export QRV_REGISTRY="$work/registry.reg" QRV_SHELL_LOG="$work/shell.log" QRV_COMMON_APPDATA="$work/common"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$QRV_COMMON_APPDATA"

# The profile: one store, "Personal", with an Inbox (new mail in new/, read mail in cur/).
store="$work/profile/Personal"
mkdir -p "$store/Inbox/cur" "$store/Inbox/new" "$store/Inbox/tmp"
n=0
for f in data/samples/*.eml data/samples/*.msg; do
  n=$((n + 1))
  name="1762246000.M${n}P1.demo-$(basename "${f%.*}")"
  if [ $((n % 2)) -eq 0 ]; then cp "$f" "$store/Inbox/cur/$name:2,S"; else cp "$f" "$store/Inbox/new/$name"; fi
done

"$qrv" report-sink --port 0 --port-file "$work/port" --out "$work/reports.jsonl" 2>"$work/sink.log" &
sink_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

echo "== registering the add-in in the scratch registry"
"$qrv" register --module "$module"
# The product key: reports (and the configuration) go to the sink on loopback.
cat >>"$QRV_REGISTRY" <<REG

[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Zelvo Quorvane Plivet for Outlook]
"Report Server Host"="127.0.0.1:$port"
"Update Server URL"="http://127.0.0.1:$port"
"Install Path"="$work/install"
REG
mkdir -p "$work/install"

echo "== the add-in's toolbar"
"$qrv" toolbar --store "$store"

echo "== qrv junk on every item of the Inbox (the meeting request must stay)"
mapfile -t items < <(find "$store/Inbox" -type f -path '*/cur/*' -o -type f -path '*/new/*' | sort)
status=0
"$qrv" junk --store "$store" "${items[@]}" || status=$?
echo "qrv junk exit status: $status"

echo "== what the report sink recorded"
python3 - "$work/reports.jsonl" <<'PY'
import json, sys
for n, line in enumerate(open(sys.argv[1]), 1):
    r = json.loads(line)
    if r.get("kind") != "report":
        print(f"request {n}: {r.get('kind')} {r.get('path')}")
        continue
    ident = r.get("identity") or {}
    keys = sorted({l["key"] for l in r.get("lines", [])})
    actions = sorted({l["action"] for l in r.get("lines", [])})
    print(f"report {n}: checksum {'ok' if r.get('chksumOk') else 'WRONG'}, identity "
          f"{'decrypted: ' + ident.get('brand', '?') + '_' + ident.get('digits', '?') if ident else 'not decrypted'}, "
          f"{len(r.get('lines', []))} lines, action {'/'.join(actions)}, keys: {' '.join(keys)}")
PY

echo "== where every item went"
(cd "$work/profile" && find . -type f | sed 's|^\./||' | sort)
exit "$status"

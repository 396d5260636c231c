#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless, in a prefix kept inside the
# build tree ($QRV_WINEPREFIX, else the nearest build directory's "wineprefix"), so that no
# test touches the user's own Wine setup. The first run creates the prefix (about 12 s).
set -euo pipefail
prog=$1; shift
if [ -z "${QRV_WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$prog")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  QRV_WINEPREFIX=$dir/wineprefix
fi
export WINEPREFIX=$QRV_WINEPREFIX WINEARCH=${WINEARCH:-win64}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export DISPLAY=
mkdir -p "$WINEPREFIX"
# Tests run in parallel: the first to come makes the prefix, the others wait for it.
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$prog" "$@"

#!/usr/bin/env bash
# Registers QrvOutlookHelper.dll with regsvr32 under Wine and reads the registry back with
# reg query: every key of the registration script, the type library and the Outlook add-in
# entry with LoadBehavior 3; registering twice leaves one set (a stale key inside the class
# entry goes); regsvr32 /u removes it all and keeps the parent keys.
# usage: register_dll_test.sh DLL WINEPREFIX       prints "N passed, M failed"
set -uo pipefail
dll=$1
export QRV_WINEPREFIX=$2
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/cmake/wine-run.sh"

clsid='{7A3C51E2-94D8-4B6F-A1C0-52E8D7F31B64}'
libid='{C48E2F09-3B7A-4D15-9E62-A07B1D5C83F2}'
iid='{5D0B8E4A-2C71-4F93-B6A8-3E9F01C2D745}'
progid=QrvOutlookHelper.OutlookAddin
addins='HKCU\Software\Microsoft\Office\Outlook\Addins'
product='Zelvo Quorvane Plivet for Outlook'

passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
wine() { "$wine_run" "$@" 2>/dev/null | tr -d '\r'; }
# The value NAME ("" for the default) of KEY, as "TYPE DATA" with single spaces.
value() {
  local flag=(/v "$2"); [ -z "$2" ] && flag=(/ve)
  wine reg query "$1" "${flag[@]}" | grep -E '^\s+.*    REG_' | head -1 \
    | sed -E 's/^.*    (REG_[A-Z_]+)( {4}(.*))?$/\1 \3/; s/ $//'
}
has_value() { [ "$(value "$1" "$2")" = "$3" ] || { echo "  $1 [$2] = '$(value "$1" "$2")', not '$3'"; false; }; }
has_key() { wine reg query "$1" >/dev/null; }
no_key() { ! wine reg query "$1" >/dev/null; }
regsvr32() {
  "$wine_run" regsvr32 /s "$@" >/dev/null 2>&1
  local rc=$?
  case $rc in
    0) ;;
    3) echo "  regsvr32: the module did not load" ;;
    4) echo "  regsvr32: the entry point is missing" ;;
    5) echo "  regsvr32: the module's registration failed" ;;
    *) echo "  regsvr32: exit $rc" ;;
  esac
  return $rc
}

module=$("$wine_run" winepath -w "$dll" 2>/dev/null | tr -d '\r')
check "winepath gives the module's Windows path" test -n "$module"

# Leaves the registry as it was even when a check fails midway.
trap 'regsvr32 /u "$module" >/dev/null 2>&1' EXIT

check "regsvr32 registers the module" regsvr32 "$module"
registered() {
  has_value "HKCR\\$progid.1" "" "REG_SZ OutlookAddin Class" &&
  has_value "HKCR\\$progid.1\\CLSID" "" "REG_SZ $clsid" &&
  has_value "HKCR\\$progid" "" "REG_SZ OutlookAddin Class" &&
  has_value "HKCR\\$progid\\CLSID" "" "REG_SZ $clsid" &&
  has_value "HKCR\\$progid\\CurVer" "" "REG_SZ $progid.1" &&
  has_value "HKCR\\CLSID\\$clsid" "" "REG_SZ OutlookAddin Class" &&
  has_value "HKCR\\CLSID\\$clsid\\ProgID" "" "REG_SZ $progid.1" &&
  has_value "HKCR\\CLSID\\$clsid\\VersionIndependentProgID" "" "REG_SZ $progid" &&
  has_key "HKCR\\CLSID\\$clsid\\Programmable" &&
  has_value "HKCR\\CLSID\\$clsid\\InprocServer32" "" "REG_SZ $module" &&
  has_value "HKCR\\CLSID\\$clsid\\InprocServer32" ThreadingModel "REG_SZ Apartment" &&
  has_value "HKCR\\CLSID\\$clsid\\TypeLib" "" "REG_SZ $libid"
}
check "the class keys of the script" registered
check "the type library" has_value "HKCR\\TypeLib\\$libid\\1.0" "" "REG_SZ QrvOutlookHelper 1.0 Type Library"
check "the type library names the module" has_value "HKCR\\TypeLib\\$libid\\1.0\\0\\win32" "" "REG_SZ $module"
check "the dual interface" has_value "HKCR\\Interface\\$iid" "" "REG_SZ IOutlookAddin"
outlook_entry() {
  has_value "$addins\\$progid" FriendlyName "REG_SZ $product" &&
  has_value "$addins\\$progid" Description "REG_SZ $product" &&
  has_value "$addins\\$progid" LoadBehavior "REG_DWORD 0x3" &&
  has_value "$addins\\$progid" CommandLineSafe "REG_DWORD 0x0"
}
check "the Outlook add-in entry with LoadBehavior 3" outlook_entry

# Registering again over a class entry with something stale in it: one set, nothing stale.
before=$(wine reg query "HKCR\\CLSID\\$clsid" /s; wine reg query "$addins" /s)
wine reg add "HKCR\\CLSID\\$clsid\\Stale" /ve /d old /f >/dev/null
check "regsvr32 registers again" regsvr32 "$module"
after=$(wine reg query "HKCR\\CLSID\\$clsid" /s; wine reg query "$addins" /s)
check "registering twice leaves one set" test "$before" = "$after"
check "the class entry is replaced whole" no_key "HKCR\\CLSID\\$clsid\\Stale"

check "regsvr32 /u unregisters" regsvr32 /u "$module"
gone() {
  no_key "HKCR\\$progid.1" && no_key "HKCR\\$progid" && no_key "HKCR\\CLSID\\$clsid" &&
  no_key "HKCR\\TypeLib\\$libid" && no_key "$addins\\$progid"
}
check "unregistering removes the keys" gone
check "unregistering keeps the parent keys" eval 'has_key "$addins" && has_key "HKCR\\CLSID"'
check "unregistering twice is no failure" regsvr32 /u "$module"

trap - EXIT
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

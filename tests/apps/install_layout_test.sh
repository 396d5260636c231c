#!/usr/bin/env bash
# The installed tree works wherever it is moved: `cmake --install` into a temporary prefix,
# the prefix renamed, then qrv run from its new place gives the same tables as the build
# tree's qrv; the data files and the add-in module are where the layout puts them.
# usage: install_layout_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1; source=$2
work=$(mktemp -d /tmp/qrv-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share QRV_REGISTRY=$work/registry.reg
unset QRV_DATA_DIR
mkdir -p "$HOME"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
for file in bin/qrv lib/libQrvOutlookHelper.so share/quorvane/collab/extended_urls.xml \
            share/quorvane/common/numeric_match.xml; do
  [ -e "$work/moved/$file" ] || { echo "missing after install: $file"; exit 1; }
done
if [ -e "$build/src/apps/qrv.1" ]; then
  [ -s "$work/moved/share/man/man1/qrv.1" ] || { echo "the manual page was not installed"; exit 1; }
fi
samples=("$source"/data/samples/*.eml)
"$build/src/apps/qrv" thumbprints "${samples[@]}" >"$work/build.out"
(cd / && "$work/moved/bin/qrv" thumbprints "${samples[@]}") >"$work/installed.out"
cmp "$work/build.out" "$work/installed.out"
[ -s "$work/installed.out" ]
# The installed data folder is the one used: without it the program refuses to run.
mv "$work/moved/share/quorvane" "$work/elsewhere"
if "$work/moved/bin/qrv" thumbprints "${samples[0]}" >/dev/null 2>"$work/err"; then
  echo "qrv ran without its data folder"; exit 1
fi
QRV_DATA_DIR=$work/elsewhere "$work/moved/bin/qrv" thumbprints "${samples[@]}" >"$work/env.out"
cmp "$work/build.out" "$work/env.out"
echo "install layout ok"

#!/bin/sh
# check_install.sh <build folder> <source folder>: installs the build into a new folder and runs what was installed
# from there, with nothing of the build in its environment: every installed module finds the others through run
# paths relative to itself.
set -eu
build="$1"
source="$2"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix/install.log" || { cat "$prefix/install.log"; exit 1; }

status=0
for f in "$prefix"/lib/*.so "$prefix"/bin/*; do
  runpath=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  for entry in $(echo "$runpath" | tr ':' ' '); do
    case "$entry" in
      '$ORIGIN'|'$ORIGIN'/*) ;;
      *) echo "$f: run path entry $entry is not relative to the module"; status=1 ;;
    esac
  done
done

clean() { env -i PATH=/usr/bin:/bin HOME="$prefix" TMPDIR="$prefix" QT_QPA_PLATFORM=offscreen "$@"; }

out=$(clean "$prefix/bin/hestrel_example" "$prefix/lib" "$prefix/share/vek/sample.vek" "$prefix/out" 2>&1) || true
echo "$out"
for expected in "short form) = 0" "ZkGetImgData -> .* = 0;" "P0001.jpg" "ZkDivImgData -> .* = 0"; do
  echo "$out" | grep -q -- "$expected" || { echo "the installed example did not print: $expected"; status=1; }
done

printf 'quit\n' > "$prefix/quit.txt"
if ! clean "$prefix/bin/vekpage" "$source/examples/pages/tamsel.html" --script "$prefix/quit.txt" > "$prefix/page.log" 2>&1; then
  echo "the installed vekpage could not play a page:"; cat "$prefix/page.log"; status=1
fi
exit $status

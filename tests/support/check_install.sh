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

# Under the sanitizer build the leak checker is off here, as for every vekpage child of the tests: Qt's painting
# threads can still be winding down when the process ends, and their thread data then shows as a leak now and
# then. The in-process tests keep the leak checks. (Without the sanitizers the variable is not read.)
clean() {
  env -i PATH=/usr/bin:/bin HOME="$prefix" TMPDIR="$prefix" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 "$@"
}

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

#!/bin/sh
# Whether two builds of the program print the same headless reports, byte
# for byte, on one home folder (make one with build/.../rr_bench_home):
#   scripts/compare_outputs.sh PROGRAM_BEFORE PROGRAM_AFTER HOME
# Exit 0 when every output, error text and exit code is the same.
set -eu
if [ $# -ne 3 ]; then
    echo "Uso: $0 PROGRAMMA_PRIMA PROGRAMMA_DOPO CARTELLA_HOME" >&2
    exit 2
fi
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$here/headless_outputs.sh" "$1" "$3" "$out/before"
"$here/headless_outputs.sh" "$2" "$3" "$out/after"
if diff -r "$out/before" "$out/after" >/dev/null; then
    echo "Uscite identiche: $(ls "$out/before" | grep -c '\.out$') comandi"
else
    diff -rq "$out/before" "$out/after" >&2 || true
    exit 1
fi

#!/bin/sh
# Writes what the headless reports print for a home folder, one file per
# command, so that two builds of the program can be compared byte for byte:
#   scripts/headless_outputs.sh PROGRAM HOME OUTDIR
#   diff -r OUTDIR_BEFORE OUTDIR_AFTER
# The home is copied first, so both builds read the very same file.
set -eu
if [ $# -ne 3 ]; then
    echo "Uso: $0 PROGRAMMA CARTELLA_HOME CARTELLA_USCITE" >&2
    exit 2
fi
prog=$1 home=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$home/." "$work/"
year=$(date +%Y)
run() {
    name=$1
    shift
    rc=0
    LOCALAPPDATA=$work "$prog" "$@" >"$out/$name.out" 2>"$out/$name.err" || rc=$?
    echo "$rc" >"$out/$name.rc"
}
run totals totals
run totals_year totals --year "$year"
run totals_month totals --month 3 --year "$year"
run totals_property totals --property "Appartamento 7"
run bookings bookings
run bookings_year bookings --year "$year"
run bookings_property bookings --property "Appartamento 12" --month 5 --year "$((year - 1))"
run occupancy occupancy
run occupancy_year occupancy --year "$year"
run overlaps overlaps
run overlaps_property overlaps --property "Appartamento 3"
run settlements settlements
run settlements_year settlements --year "$((year - 1))"

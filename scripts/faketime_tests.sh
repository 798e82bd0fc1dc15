#!/usr/bin/env bash
# Runs every test of the given test programs once more, each test in its own
# process that starts at INSTANT (local time of $TZ, as libfaketime reads it):
#   scripts/faketime_tests.sh "2027-12-31 23:59:59.8" build/asan/rr_core_tests ...
# Each process is started at the instant (not ctest, whose later tests would
# start hours late). No faketime wrapper, so no shared memory between the
# processes: a child killed by a test can hold nothing the others wait on.
# The slow tests (kills, concurrent writers) already ran without it and are
# left out. JOBS processes at a time (default: the number of processors).
set -euo pipefail
instant=$1
shift
lib=""
for l in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [ -e "$l" ] && lib=$l && break
done
if [ -z "$lib" ]; then
    echo "libfaketime not found (Debian package libfaketime)" >&2
    exit 1
fi
# The slow tests' gtest patterns (one list, with CMakeLists.txt) as one regex.
slow=$(grep -v '^#' "$(dirname "$0")/../tests/slow_tests.txt" | sed -e 's/\./\\./g' -e 's/\*/.*/g' -e 's/^/^/' -e 's/$/$/' | paste -sd'|')
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

list=$logs/tests
for prog in "$@"; do
    "$prog" --gtest_list_tests | awk -v p="$prog" -v slow="$slow" '
        /^[^ ]/ { suite = $1; next }
        /^  / && (suite $1) !~ slow { print p " " suite $1 }' >>"$list"
done

# A skip for want of something the machine lacks is fine; any other skip (a
# date, a year) counts as a failure.
allowed_skips='RR_SCREENSHOT_DIR not set|no leak check|no race check|needs to run as another user|translation is not installed'
run_one() {
    local prog=$1 name=$2 log rc=0
    log=$logs/$(echo "$name" | tr '/' '_').log
    # Files keep their real times (NO_FAKE_STAT): the program compares them
    # with each other, and the test sets them from what it reads.
    env -u FAKETIME_SHARED LD_PRELOAD="$lib" FAKETIME="@$instant" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        NO_FAKE_STAT=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        timeout 300 "$prog" --gtest_filter="$name" >"$log" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ] && { ! grep -q '^\[  SKIPPED \]' "$log" || grep -Eq "$allowed_skips" "$log"; }; then
        rm -f "$log"
    else
        echo "FAILED at $instant (TZ=${TZ:-system}, exit $rc): $name"
    fi
}
export -f run_one
export lib logs instant allowed_skips
start=$(date +%s)
xargs -P "${JOBS:-$(nproc)}" -L 1 bash -c 'run_one "$0" "$1"' <"$list" | tee "$logs/failed"
count=$(wc -l <"$list")
echo "$count tests at $instant (TZ=${TZ:-system}) in $(($(date +%s) - start)) s"
if [ -s "$logs/failed" ]; then
    for f in "$logs"/*.log; do
        echo "=== $f"
        tail -n 60 "$f"
    done
    exit 1
fi

#!/bin/sh
# Fuzzes the readers of untrusted channel input with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer: the CSV booking reader
# (csv), the iCalendar reader (ical) and channel_normalize_booking with the
# other readers of answers (booking). Not part of CI.
#   scripts/fuzz_channels.sh [seconds per target] [target...]   (60; all three)
# Crashes are written to build/fuzz/channels/ as crash-*; each target's corpus
# grows in build/fuzz/channels/corpus-{target}, seeded from
# bench/fuzz/channels/{target}.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-csv ical booking}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz/channels"
jobs=${JOBS:-6}

CXX=${CXX:-clang++-14}
if ! command -v "$CXX" >/dev/null 2>&1 ||
    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
    $sudo_cmd apt-get install -y clang-14 libclang-rt-14-dev
fi

mkdir -p "$out/obj"
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
flags="-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined \
-fno-sanitize-recover=undefined -fno-omit-frame-pointer -I$root/src $(pkg-config --cflags libical)"
define="-DRR_VERSION=\"$version\""
export CXX flags define out

# The program's sources once, in parallel; each target links them.
ls "$root"/src/base/*.cpp "$root"/src/store/*.cpp "$root"/src/model/*.cpp \
    "$root"/src/net/*.cpp "$root"/src/channels/*.cpp |
    xargs -P "$jobs" -n 1 sh -c \
        'o="$out/obj/$(echo "$1" | sed "s|.*/src/||; s|/|_|g").o"; $CXX $flags "$define" -c "$1" -o "$o"' sh

status=0
for target in $targets; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    cp -n "$root"/bench/fuzz/channels/"$target"/* "$corpus/" 2>/dev/null || true
    # shellcheck disable=SC2086
    $CXX $flags "$define" -fsanitize=fuzzer "$root/bench/fuzz/channels_${target}_fuzz.cpp" \
        "$out"/obj/*.o -lsqlite3 -lsodium -lcurl -lutf8proc $(pkg-config --libs libical) -o "$out/channels_${target}_fuzz"
    (cd "$out" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "./channels_${target}_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
        "$corpus") || status=1
done
exit $status

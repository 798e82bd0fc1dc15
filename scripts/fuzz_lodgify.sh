#!/bin/sh
# Fuzzes the readers of Lodgify answers with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer. Not part of CI.
#   scripts/fuzz_lodgify.sh [seconds]     (default 60)
# Crashes are written to build/fuzz/ as crash-*; the corpus grows in
# build/fuzz/corpus, seeded from bench/fuzz/corpus.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"

CXX=${CXX:-clang++-14}
if ! command -v "$CXX" >/dev/null 2>&1 ||
    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
    $sudo_cmd apt-get install -y clang-14 libclang-rt-14-dev
fi

mkdir -p "$out/corpus"
cp -n "$root"/bench/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true

version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
sources=$(ls "$root"/src/base/*.cpp "$root"/src/store/*.cpp "$root"/src/model/*.cpp \
    "$root"/src/net/*.cpp "$root"/src/lodgify/*.cpp)

# shellcheck disable=SC2086
"$CXX" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -fno-omit-frame-pointer -DRR_VERSION="\"$version\"" -I"$root/src" \
    "$root/bench/fuzz/lodgify_fuzz.cpp" $sources \
    -lsqlite3 -lsodium -lcurl -lutf8proc -o "$out/lodgify_fuzz"

cd "$out"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ./lodgify_fuzz -max_total_time="$seconds" -max_len=16384 -timeout=10 corpus

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
rr_install_missing $RR_PACKAGES_BUILD $RR_PACKAGES_TEST

# Test discovery runs the test programs during the build, so the environment
# comes first.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DRR_SANITIZE=ON -DRR_STRICT=ON
cmake --build build/asan -j"$(nproc)"

cd build/asan
ctest --output-on-failure -j"$(nproc)" --timeout 300

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every
# test; then the same tests again in a ThreadSanitizer build.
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
# The system's Qt is not instrumented: the accesses its own code makes
# through the sanitizer's interceptors (its allocations, its copies) are
# left out, every access of our code is checked.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DRR_SANITIZE=ON -DRR_STRICT=ON
cmake --build build/asan -j"$(nproc)"
(cd build/asan && ctest --output-on-failure -j"$(nproc)" --timeout 300)

# The same core and window tests again, each test process started at an
# instant that used to break them (libfaketime): a morning early in a month,
# and the last fifth of a second of a year.
for instant in "2027-03-05 10:00:00" "2027-12-31 23:59:59.8"; do
    scripts/faketime_tests.sh "$instant" build/asan/rr_core_tests build/asan/rr_ui_tests
done

# ThreadSanitizer maps memory at fixed places: without address space
# randomisation it runs whatever the kernel's randomisation settings.
no_aslr() { setarch "$(uname -m)" -R "$@"; }
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DRR_SANITIZE=thread -DRR_STRICT=ON
no_aslr cmake --build build/tsan -j"$(nproc)"
cd build/tsan
no_aslr ctest --output-on-failure -j"$(nproc)" --timeout 300

#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
rr_install_missing $RR_PACKAGES_BUILD $RR_PACKAGES_RUN

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRR_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target rorora-rovorez

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the program on a virtual X server (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1400x900x24" ./build/release/rorora-rovorez "$@"
fi
exec ./build/release/rorora-rovorez "$@"

#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/
# and runs every test with ctest in parallel. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOOTBALL_SANITIZE=ON >/dev/null
cmake --build build-test -j "$JOBS"
ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 900
# FUZZ=1: the real libFuzzer targets too, in build-fuzz/ (tests/fuzz/README.md).
if [ "${FUZZ:-0}" = 1 ]; then JOBS="$JOBS" ./scripts/fuzz.sh; fi

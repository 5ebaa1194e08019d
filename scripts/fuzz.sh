#!/usr/bin/env bash
# The libFuzzer targets of tests/fuzz, built with clang in build-fuzz/ (the
# libraries too, with the fuzzer's coverage and the sanitizers) and each run
# for FUZZ_SECONDS (30 by default) over its corpus in
# build-fuzz/tests/fuzz/corpus/<name>, seeded from the sample disc staged by
# the test build (build-test/disc-stage). Exits non-zero when a target finds a
# fault; the input is kept in build-fuzz/tests/fuzz/found/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
CLANG="${CLANG:-clang}"
CLANGXX="${CLANGXX:-clang++}"
if [ ! -d build-test/disc-stage ]; then
  echo "fuzz.sh: build the sample disc first (./test.sh, or cmake --build build-test --target disc)" >&2
  exit 1
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOOTBALL_FUZZ=ON \
  -DCMAKE_C_COMPILER="$CLANG" -DCMAKE_CXX_COMPILER="$CLANGXX" \
  -DFOOTBALL_FUZZ_DISC_DIR="$PWD/build-test/disc-stage" -DFOOTBALL_FUZZ_SECONDS="${FUZZ_SECONDS:-30}" >/dev/null
cmake --build build-fuzz --target fuzz_targets -j "$JOBS"
ctest --test-dir build-fuzz -R '^fuzz_' -j "$JOBS" --output-on-failure --timeout 3600

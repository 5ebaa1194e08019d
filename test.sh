#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/
# and runs every test with ctest in parallel. Exits non-zero on any failure.
# At the end it prints what the suite cost: the wall time of the build and of
# the tests, the cores it had and the ten slowest tests (the budget: a clean
# build and every test within 40 minutes on two cores, measured as CI would
# with `JOBS=2 taskset -c 0,1 ./test.sh` on a clean clone).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
JOBS="${JOBS:-$(nproc)}"
started=$(date +%s)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOOTBALL_SANITIZE=ON >/dev/null
cmake --build build-test -j "$JOBS"
built=$(date +%s)
log=build-test/ctest.log
set +e
ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 900 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# FUZZ=1: the real libFuzzer targets too, in build-fuzz/ (tests/fuzz/README.md).
if [ "$status" -eq 0 ] && [ "${FUZZ:-0}" = 1 ]; then
  JOBS="$JOBS" ./scripts/fuzz.sh || status=$?
fi
finished=$(date +%s)

minutes() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }
echo
echo "Suite cost: build $(minutes $((built - started))), tests $(minutes $((finished - built))), total $(minutes $((finished - started))) of wall time; $(nproc) cores available, JOBS=$JOBS"
echo "Slowest tests:"
# ctest's lines: "  12/1838 Test  #345: Name ......   Passed   61.23 sec"
# awk, not head, keeps the first ten: it reads all of sort's output, so sort
# never dies of a closed pipe (pipes shrink to one page when the user has
# many open), which pipefail would turn into a failed run.
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" | sort -rn |
  awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
# ctest's own closing lines come last, where a reader of the run looks.
grep -E '^[0-9]+% tests passed|^Total Test time' "$log" || true
exit "$status"

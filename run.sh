#!/usr/bin/env bash
# Builds a release build in build/, builds the sample disc and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/football ]; then
  exec build/football --disc build/disc "$@"
fi
echo "The game executable does not exist yet: running the engine's heap benchmark instead."
exec build/bench/heap/bench_heap --benchmark_min_time=0.05

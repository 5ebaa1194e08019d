#!/usr/bin/env bash
# Builds a release build in build/, builds the sample disc and runs the game
# headless on it. Extra arguments go to the game (host options, then "--" and
# the launcher's arguments).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
exec build/football --disc build/disc "$@"

#!/usr/bin/env bash
# Builds a release build in build/, builds the sample disc and runs the game
# headless on it. Extra arguments go to the game (host options, then "--" and
# the launcher's arguments).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ $# -eq 0 ]; then
  # The default run keeps every 50th displayed frame as a picture, so the
  # start-up screens can be looked at; the paths are printed.
  rm -rf build/shots
  set -- --shots build/shots:50
fi
exec build/football --disc build/disc "$@"

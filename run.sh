#!/usr/bin/env bash
# Builds a release build in build/ (the game, the tools and the sample disc
# only: tests and benchmarks build with ./test.sh) and runs the game headless
# on it. Extra arguments go to the game (host options, then "--" and the
# launcher's arguments). JOBS sets the build's parallelism (default: every
# core). Exits 0 when the game returns to the launcher (its end code is the
# last line printed), non-zero otherwise. The game uses your own memory card
# (--memcard DIR to choose another).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS" --target football tools disc
if [ $# -eq 0 ]; then
  # The default run walks the menus from the title into the computer demo
  # (content/pads/frontend-demo.pads), keeps every 50th displayed frame as a
  # picture, so the start-up screens and the menus can be looked at, and the
  # sound in build/demo.wav; the paths are printed. Its clock is fixed on a
  # day whose demo match has a goal and its automatic replay, so every run
  # shows the same match.
  rm -rf build/shots
  set -- --pads content/pads/frontend-demo.pads --shots build/shots:50 --wav build/demo.wav \
    --clock 2026-01-03T12:00:00
  echo "Demo sound: build/demo.wav"
fi
exec ./scripts/run-game.sh build "$@"

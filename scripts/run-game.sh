#!/usr/bin/env bash
# Runs the game of a build directory on its disc: scripts/run-game.sh BUILD
# [game options...]. The game's own exit status is the launcher's end code (2
# or 5) when it returns to the launcher; for a shell or CI that is success,
# so this script then prints the end code as the last line and exits 0. Any
# other status (1 a fatal stop, 64 a bad option, 128 + N a signal) is passed
# on; so is 0 (--frames, --help).
set -uo pipefail
build="$1"
shift
"$build/football" --disc "$build/disc" "$@"
status=$?
case "$status" in
  2 | 5)
    echo "End code $status: back at the launcher"
    exit 0
    ;;
  *) exit "$status" ;;
esac

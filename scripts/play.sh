#!/usr/bin/env bash
# Sets up, builds and starts the game in a window (extra arguments go to quibbet).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DQUIBBET_TESTS=OFF -DQUIBBET_BENCH=OFF
exec build/quibbet "$@"

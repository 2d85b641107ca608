#!/usr/bin/env bash
# Builds the browser version, checks a second link gives the same site (scripts/web-repro.sh),
# runs the unit tests that need no process, GL or SQLite file as wasm under node
# (cmake/Web.cmake lists what is left out and why), then plays the page in headless chromium
# with a finger (tests/web/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-setup.sh
scripts/web-build.sh build-web
scripts/web-repro.sh build-web
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --build build-web --target quibbet_web_tests --parallel "${JOBS:-$(nproc)}"
echo "== the unit tests as wasm under node"
timeout 600 node --no-experimental-fetch build-web/quibbet_web_tests.cjs --gtest_brief=1
# Bounded: the whole run takes about a minute here.
timeout 300 node tests/web/browser_test.mjs build-web/site
timeout 300 node tests/web/menu_test.mjs build-web/site build-web/menu-360x800.png

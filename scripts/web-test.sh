#!/usr/bin/env bash
# Builds the browser version and plays it in headless chromium with a finger (tests/web/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-setup.sh
scripts/web-build.sh build-web
# Bounded: the whole run takes well under a minute here.
timeout 300 node tests/web/browser_test.mjs build-web/site

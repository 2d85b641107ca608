#!/usr/bin/env bash
# Installs what the browser build and its test need on Debian 12 (skips what is there):
# emscripten and chromium from apt (scripts/setup.sh --web), playwright-core from the lock file
# (it drives the installed chromium; no browser is downloaded).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi

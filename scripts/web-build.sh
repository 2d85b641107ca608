#!/usr/bin/env bash
# Builds the browser version into build-web/ (or the folder given) and gathers the static site
# in its site/ folder: index.html, index.js, index.wasm and index.data (the content, packed),
# the app manifest, its icons (src/platform/web/icons/, made by scripts/web-icons.sh) and the
# offline worker sw.js, whose cache is named after the content of every file it keeps.
# Serve that folder over http (scripts/web-serve.sh) and open it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-web}"
shift || true
# Debian's emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
scripts/web-site.sh "$dir" "$dir/site"
echo "web: $dir/site ($(du -sh "$dir/site" | cut -f1))"

#!/usr/bin/env bash
# Builds the browser version into build-web/ (or the folder given) and gathers the static site
# in its site/ folder: index.html, index.js, index.wasm and index.data (the content, packed).
# Serve that folder over http (scripts/web-serve.sh) and open it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-web}"
shift || true
# Debian's emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
rm -rf "$dir/site"
mkdir -p "$dir/site"
cp "$dir"/index.html "$dir"/index.js "$dir"/index.wasm "$dir"/index.data "$dir/site/"
echo "web: $dir/site ($(du -sh "$dir/site" | cut -f1))"

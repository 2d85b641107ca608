#!/usr/bin/env bash
# Checks that the browser build is reproducible: links the site a second time from the same
# objects and content and compares every file with the first, byte for byte (the packed content
# and the script are where builds used to differ). scripts/web-repro.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-web}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[ -f "$dir/site/index.html" ] || { echo "web-repro: no site in $dir/site: run scripts/web-build.sh first" >&2; exit 1; }
first="$(mktemp -d)"
trap 'rm -rf "$first"' EXIT
cp -r "$dir/site/." "$first/"
rm -f "$dir"/index.html "$dir"/index.js "$dir"/index.wasm "$dir"/index.data
cmake --build "$dir" --target quibbet >/dev/null
scripts/web-site.sh "$dir" "$dir/site"
if ! diff -r "$first" "$dir/site" >/dev/null; then
  echo "web-repro: a second link of the same build made different files:" >&2
  (cd "$first" && sha256sum *) | sed 's/^/  first:  /' >&2
  (cd "$dir/site" && sha256sum *) | sed 's/^/  second: /' >&2
  exit 1
fi
echo "web-repro: a second link gave the same $(ls "$dir/site" | wc -l) files"

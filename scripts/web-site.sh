#!/usr/bin/env bash
# Gathers the site from a browser build folder: scripts/web-site.sh BUILD SITE. Called by
# scripts/web-build.sh; the same build gives the same files, byte for byte.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
dir="$1"
site="$2"
web=src/platform/web
rm -rf "$site"
mkdir -p "$site"
cp "$dir"/index.html "$dir"/index.wasm "$dir"/index.data "$site/"
# The packer stamps a random id into the script (for a cache this site does not use); the
# packed data's own hash takes its place, so two builds of one commit agree.
id="$(sha256sum "$dir/index.data" | cut -c1-32)"
sed -E "s/\"package_uuid\":\"[0-9a-f-]+\"/\"package_uuid\":\"$id\"/" "$dir/index.js" >"$site/index.js"
grep -q "\"package_uuid\":\"$id\"" "$site/index.js" || { echo "web-site: the packer's id was not found in index.js" >&2; exit 1; }
cp "$web/manifest.webmanifest" "$web"/icons/*.png "$site/"
# The worker keeps every file of the site but itself; its cache is named after their hashes.
files=(./ index.js index.wasm index.data manifest.webmanifest $(cd "$site" && ls *.png | sort))
hash="$(cd "$site" && sha256sum index.html index.js index.wasm index.data manifest.webmanifest *.png | sha256sum | cut -c1-16)"
list="$(printf '"%s",' "${files[@]}")"
sed -e "s/@CACHE@/quibbet-$hash/" -e "s|@FILES@|[${list%,}]|" "$web/sw.js" >"$site/sw.js"

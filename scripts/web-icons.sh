#!/usr/bin/env bash
# Renders the site's icons (src/platform/web/icons/) from the shape board with the game's own
# renderer: build/quibbet (or the binary given) plays the board headless with its buttons
# switched off, on a copy of the content, and takes a picture at each size. The board keeps
# inside the middle 80% circle, so the 512 px picture is also the maskable icon. Run after a
# change to the board's look and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/quibbet}"
[ -x "$bin" ] || { echo "web-icons: no $bin: build the game first (scripts/build.sh)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r content "$tmp/content"
python3 - "$tmp/content/scenes/ShapeBoard.json" <<'PY'
import json, sys
path = sys.argv[1]
scene = json.load(open(path))
for o in scene["objects"]:
    if o.get("name") == "Canvas":
        o["active"] = False  # kept, since the board's parts refer into it
json.dump(scene, open(path, "w"))
PY
out=src/platform/web/icons
for size in 512 192 180; do
  name="icon-$size.png"
  [ "$size" = 180 ] && name=apple-touch-icon.png
  printf 'frames 60\nscreenshot %s\n' "$PWD/$out/$name" >"$tmp/play.txt"
  "$bin" --headless --scene ShapeBoard --script "$tmp/play.txt" --size "${size}x${size}" --ads none \
    --content "$tmp/content" --data-dir "$tmp/data" >/dev/null
done
ls -l "$out"

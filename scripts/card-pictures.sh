#!/usr/bin/env bash
# Renders the menu's card picture of every toy (content/pictures/cards/SCENE.png, each with the
# stamp --check compares) from the scenes as they are now. Run it after changing a toy's board;
# `quibbet --check` names every picture that went stale and why. Builds first when the build
# folder (default build/, or the one given) has no quibbet.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ -x "$dir/quibbet" ] || scripts/build.sh "$dir"
"$dir/quibbet" --card-pictures --content "$PWD/content"
echo "card pictures: $(du -cb content/pictures/cards/*.png | tail -1 | cut -f1) bytes in $(ls content/pictures/cards/*.png | wc -l) pictures"

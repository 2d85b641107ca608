#!/usr/bin/env bash
# Renders every scene of the build list headless after a second of play, with one binary and
# then another, and prints each scene's largest difference of a channel between the two (0-255).
# For a change that must not alter the pictures (a shader split, a renderer refactor). Each scene
# is drawn three times in a row (S-1.png, S-2.png, S.png), so what the renderer keeps from one
# frame to the next (the background) is compared as well as a first frame.
#
#   scripts/picture-diff.sh BEFORE_BINARY AFTER_BINARY OUTDIR [WxH]
set -euo pipefail
cd "$(dirname "$0")/.."
before="$1" after="$2" out="$3" size="${4:-720x1280}"
mkdir -p "$out/before" "$out/after"
scenes=$(python3 -c 'import json; print(" ".join(json.load(open("content/build.json"))["scenes"]))' 2>/dev/null ||
    ls content/scenes | sed 's/\.json$//')
for s in $scenes; do
    for side in before after; do
        bin="$before"; [ "$side" = after ] && bin="$after"
        data="$(mktemp -d)"
        script="$out/$side/$s.txt"
        printf 'frames 60\nscreenshot %s\nscreenshot %s\n' "$out/$side/$s-1.png" "$out/$side/$s-2.png" >"$script"
        "$bin" --headless --scene "$s" --script "$script" --size "$size" --data-dir "$data" \
            --screenshot "$out/$side/$s.png" >/dev/null 2>&1 || echo "$s: $side run failed" >&2
        rm -rf "$data"
    done
done
python3 - "$out" $scenes <<'PY'
import sys, zlib, struct
def read(path):
    data = open(path, "rb").read()
    pos, idat, w, h, ct = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR": w, h, _, ct = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT": idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ct]
    raw, rows, prev = zlib.decompress(idat), [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (w * bpp + 1)], bytearray(raw[y * (w * bpp + 1) + 1:(y + 1) * (w * bpp + 1)])
        for i in range(len(line)):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line)); prev = line
    return w, h, b"".join(rows)
out = sys.argv[1]
for s in sys.argv[2:]:
    for shot in (f"{s}-1", f"{s}-2", s):
        try:
            a, b = read(f"{out}/before/{shot}.png"), read(f"{out}/after/{shot}.png")
        except (OSError, KeyError, zlib.error) as err:
            print(f"{shot:<22} unreadable ({err})"); continue
        if a[:2] != b[:2]:
            print(f"{shot:<22} sizes differ"); continue
        diff = max((abs(x - y) for x, y in zip(a[2], b[2])), default=0)
        differing = sum(1 for x, y in zip(a[2], b[2]) if x != y)
        print(f"{shot:<22} largest difference {diff:3d}, {differing} channel values differ")
PY

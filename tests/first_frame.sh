#!/usr/bin/env bash
# How soon the real window shows something: from starting quibbet to its first presented frame
# (the background and the loading panel), and to the first frame of its scene, in the window
# under Xvfb with Mesa's software renderer. Prints each run and the medians; a measurement, not
# a test (it fails only when a run fails or prints no timing).
#   usage: tests/first_frame.sh [BUILD_DIR | QUIBBET_BINARY] [RUNS] [QUIBBET ARGS...]
#   e.g.   tests/first_frame.sh build 10 --scene ShapeBoard
set -euo pipefail

arg="${1:-build}"
runs="${2:-10}"
shift $(($# > 2 ? 2 : $#))
if [ -d "$arg" ]; then bin="$arg/quibbet"; else bin="$arg"; fi
[ -x "$bin" ] || { echo "first frame: no $bin (build first)"; exit 1; }
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

# One X server for every run, so its own start is not counted.
if [ -z "${QUIBBET_FIRST_FRAME_INNER:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "first frame: xvfb-run is missing (apt-get install xvfb xauth)"; exit 1; }
    QUIBBET_FIRST_FRAME_INNER=1 exec xvfb-run -a -s "-screen 0 720x1280x24" "$0" "$bin" "$runs" "$@"
fi

export LIBGL_ALWAYS_SOFTWARE=1 QUIBBET_TIMING=1
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

ms_of() {  # PHASE LINE: the phase's milliseconds in a "timing:" line, or nothing
    sed -n "s/.*[:,] $1 \([0-9.]*\) ms.*/\1/p" <<<"$2"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%4s %10s %10s %12s %12s\n' run "to main" background "first frame" "scene frame"
for i in $(seq 1 "$runs"); do
    launched=$(date +%s.%N)
    if ! "$bin" --data-dir "$out/data" --quit-after-frames 1 "$@" >"$out/run.log" 2>&1; then
        cat "$out/run.log"
        echo "first frame: run $i failed"
        exit 1
    fi
    line="$(grep '^timing:' "$out/run.log" || true)"
    origin="$(sed -n 's/.*program.s start at unix \([0-9.]*\) s.*/\1/p' <<<"$line")"
    first="$(ms_of "first frame" "$line")"
    scene="$(ms_of "scene frame" "$line")"
    [ -n "$origin" ] && [ -n "$first" ] && [ -n "$scene" ] || { cat "$out/run.log"; echo "first frame: run $i printed no timing"; exit 1; }
    background="$(ms_of background "$line")"
    # The program counts from its own start; what came before it (exec, the dynamic loader,
    # static initialisers) is added from the launch time.
    before=$(awk -v a="$launched" -v b="$origin" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    add() { [ -n "$1" ] && awk -v a="$before" -v b="$1" 'BEGIN { printf "%.1f", a + b }' || echo "-"; }
    row="$(printf '%4d %10s %10s %12s %12s' "$i" "$before" "$(add "$background")" "$(add "$first")" "$(add "$scene")")"
    echo "$row"
    echo "$row" >>"$out/rows"
done
printf '%4s %10s %10s %12s %12s   (ms from launch, median of %d)\n' median \
    "$(awk '{ print $2 }' "$out/rows" | median)" "$(awk '$3 != "-" { print $3 }' "$out/rows" | median)" \
    "$(awk '{ print $4 }' "$out/rows" | median)" "$(awk '{ print $5 }' "$out/rows" | median)" "$runs"

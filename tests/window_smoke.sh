#!/usr/bin/env bash
# The real window under Xvfb: the game must open, draw the shape board, sit idle and quit by
# itself; the menu must open too; a flood of input must not change its pace; a press must be
# heard, and be silent with sound off. Needs xvfb-run (packages xvfb and xauth).
#   usage: tests/window_smoke.sh [BUILD_DIR | QUIBBET_BINARY]      (default: build)
set -euo pipefail

arg="${1:-build}"
if [ -d "$arg" ]; then bin="$arg/quibbet"; else bin="$arg"; fi
[ -x "$bin" ] || { echo "window smoke: no $bin (build first)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "window smoke: xvfb-run is missing (apt-get install xvfb xauth)"; exit 1; }

# D-Bus and the dynamically loaded GL drivers keep a few allocations until exit; in a sanitizer
# build those are not ours to fix (our own leaks are checked by the test suite).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_window() {  # NAME ARGS...: runs the window, keeps its output in $out/NAME.log
    local name="$1"
    shift
    if ! xvfb-run -a -s "-screen 0 720x1280x24" "$bin" --data-dir "$out/data" "$@" >"$out/$name.log" 2>&1; then
        cat "$out/$name.log"
        echo "window smoke: $name: the window run failed"
        exit 1
    fi
    if ! grep -Eq '^window: [0-9]+ frames stepped, [1-9][0-9]* drawn' "$out/$name.log"; then
        cat "$out/$name.log"
        echo "window smoke: $name: no frame was drawn"
        exit 1
    fi
}

run_window shapeboard --scene ShapeBoard --quit-after-seconds 3 --screenshot "$out/shapeboard.png"
QUIBBET_TIMING=1 run_window menu --quit-after-frames 30

# The loading panel (its look read from the content first) is on screen before the engine and
# the first scene are built, and on X before GL is up (an order, not a speed: the speed is
# measured by tests/first_frame.sh).
timing="$(grep '^timing:' "$out/menu.log" || true)"
phases="$(grep -o '[a-z ]* [0-9.]* ms' <<<"$timing" | sed 's/^ *//; s/ [0-9.]* ms$//' | tr '\n' ',')"
case "$phases" in
    "splash look,background,first frame,window,engine,"*"scene built,"*"scene frame,") ;;
    *) cat "$out/menu.log"; echo "window smoke: the first frame did not come before the scene's build ($phases)"; exit 1 ;;
esac

run_window_test() {  # NAME FILTER WHAT: the gtests of the test binary under Xvfb, which must all pass
    local name="$1" filter="$2" what="$3"
    if ! xvfb-run -a -s "-screen 0 720x1280x24" "$tests_bin" --gtest_filter="$filter" >"$out/$name.log" 2>&1 ||
        ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$out/$name.log" || grep -q 'SKIPPED' "$out/$name.log"; then
        cat "$out/$name.log"
        echo "window smoke: $what failed or did not run"
        exit 1
    fi
}

tests_bin="$(dirname "$bin")/quibbet_tests"
if [ -x "$tests_bin" ]; then
    # A flood of input (mouse moves at about 1000 a second for 3 s) inside the real window: the
    # game frames keep to the clock and the window quits on time (a test of the test binary).
    run_window_test flood 'WindowFlood.*' "the input flood test"
    # The window's sound as it leaves the game, captured through SDL's disk audio driver: a
    # press is heard with sound on and every sample is silent with sound off, and a press on a
    # board at rest is heard too.
    run_window_test sound 'WindowSound.*' "the captured sound test"
fi

# The picture read back from the window: a 720x1280 PNG with the board on it (a blank or
# black frame compresses to a few kilobytes).
png="$out/shapeboard.png"
[ -f "$png" ] || { echo "window smoke: no picture of the window"; exit 1; }
size=$(stat -c %s "$png")
dims=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
if [ "$dims" != "000002d000000500" ] || [ "$size" -lt 50000 ]; then
    echo "window smoke: the window's picture is not a drawn 720x1280 frame (header $dims, $size bytes)"
    exit 1
fi
echo "window smoke: passed ($(grep '^window:' "$out/shapeboard.log"))"

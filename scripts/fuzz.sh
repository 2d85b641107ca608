#!/usr/bin/env bash
# Fuzzes the scene loader and the script parser with libFuzzer: builds the targets of
# tests/fuzz/ with clang into build-fuzz/ and runs both at once, each for SECONDS (default 60),
# on a copy of its seed corpus. Fails on any crash, hang, leak or sanitizer report; the input
# that did it is kept in build-fuzz/findings/. Longer by hand: scripts/fuzz.sh 3600.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs="${FUZZ_BUILD_JOBS:-$(nproc)}"
root="$(pwd)"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQUIBBET_FUZZ=ON -DQUIBBET_TESTS=OFF -DQUIBBET_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target scene_fuzz script_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scene" "$work/script" build-fuzz/findings
# Seeds: the hand-made ones, and the game's own scenes and scripts as they are now.
cp tests/fuzz/corpus/scene/* content/scenes/*.json content/resources/*.json "$work/scene/"
for f in tests/fixtures/*/scenes/*.json; do
  cp "$f" "$work/scene/fixture-$(basename "$(dirname "$(dirname "$f")")")-$(basename "$f")"
done
cp tests/fuzz/corpus/script/* content/demo.txt "$work/script/"

# A scene file past 128 KiB or a script past 4 KiB is only slower, not different.
run() {
  local target="$1" max_len="$2"
  (cd "$work" && "$root/build-fuzz/tests/fuzz/${target}_fuzz" "$work/$target" \
      -dict="$root/tests/fuzz/$target.dict" -max_len="$max_len" -max_total_time="$seconds" \
      -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/findings/$target-") >"build-fuzz/$target.log" 2>&1
}
echo "== fuzzing the scene loader and the script parser for ${seconds} s each"
run scene 131072 &
scene_pid=$!
run script 4096 &
script_pid=$!
failed=0
for target in scene script; do
  pid_var="${target}_pid"
  if wait "${!pid_var}"; then
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/$target.log" | grep -o '[0-9]*$' || true)"
    echo "$target: ${runs:-?} inputs, no fault"
  else
    failed=1
    echo "$target: FAULT (build-fuzz/$target.log; the input is in build-fuzz/findings/):"
    grep -v '^"' "build-fuzz/$target.log" | tail -40
  fi
done
exit "$failed"

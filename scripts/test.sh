#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then a Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the content check and a real window
# under Xvfb, the unit tests built for arm64 and run under qemu, and the browser version played
# in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything every stage needs, in one apt run (the stages' own set-up then finds it there).
scripts/setup.sh --web --arm64
jobs="$(nproc)"

echo "== build and test (RelWithDebInfo)"
scripts/build.sh build -DQUIBBET_TESTS=ON -DQUIBBET_BENCH=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"

echo "== content check"
build/quibbet --check

echo "== build and test (Debug, address and undefined-behaviour sanitizers)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIBBET_SANITIZE=ON -DQUIBBET_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

echo "== fuzzing (libFuzzer, clang)"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

if [ -x tests/window_smoke.sh ]; then
  echo "== window under Xvfb"
  tests/window_smoke.sh build/quibbet
fi
echo "== arm64: built with the cross compiler, unit tests under qemu"
scripts/arm64-test.sh build-arm64
echo "== the browser version in headless chromium"
scripts/web-test.sh
echo "== all tests passed"

#!/usr/bin/env bash
# Builds the engine, the game and the unit tests for arm64 (Debian's cross compiler and the
# multiarch :arm64 libraries) into build-arm64/ (or the folder given) and runs the unit tests
# under qemu-user, so faults of byte order, char signedness and alignment show on an x86
# machine. The tests left out under the emulator, and why, are listed in CMakeLists.txt.
#   usage: scripts/arm64-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-arm64}"
scripts/setup.sh --arm64
jobs="$(nproc)"
# Optimised as the normal build is, without debug information (quicker to build); no benchmarks.
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DQUIBBET_TESTS=ON -DQUIBBET_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$jobs"
# The ELF header's machine field: 183 is AArch64.
machine="$(od -An -tu2 -j18 -N2 "$dir/quibbet_tests" | tr -d ' ')"
[ "$machine" = 183 ] || { echo "arm64: $dir/quibbet_tests is not an arm64 program (machine $machine)"; exit 1; }
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
# The game itself on arm64: the content check reads and builds every scene.
qemu-aarch64 "$dir/quibbet" --check

#!/usr/bin/env bash
# Installs what building and testing Quibbet needs on Debian 12 (skips what is there).
# With --web, also what the browser build needs.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  nlohmann-json3-dev libglm-dev libstb-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth xdg-utils
  clang-14 libclang-rt-14-dev
)
# --web: also what the browser build and its test need (scripts/web-setup.sh).
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten chromium nodejs googletest)  # googletest: its source, built as wasm
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

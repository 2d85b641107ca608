#!/usr/bin/env bash
# Installs what building and testing Quibbet needs on Debian 12 (skips what is there).
#   --web    also what the browser build needs (scripts/web-setup.sh)
#   --arm64  also the arm64 cross compiler, the arm64 libraries and qemu (scripts/arm64-test.sh)
# Everything missing is installed in one apt run, which waits for another apt or dpkg to let
# go of its lock (a busy machine) instead of failing at once.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  nlohmann-json3-dev libglm-dev libstb-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth xdg-utils
  clang-14 libclang-rt-14-dev
)
arm64=0
for arg in "$@"; do
  case "$arg" in
    --web)
      packages+=(emscripten chromium nodejs googletest)  # googletest: its source, built as wasm
      command -v npm >/dev/null 2>&1 || packages+=(npm)
      ;;
    --arm64)
      arm64=1
      # The arm64 -dev packages sit beside the host's (multiarch); qemu runs the tests.
      packages+=(crossbuild-essential-arm64 qemu-user
        libsdl2-dev:arm64 libegl-dev:arm64 libgles-dev:arm64 libsqlite3-dev:arm64
        libgtest-dev:arm64 libgmock-dev:arm64)
      ;;
    *) echo "setup: unknown option $arg (--web, --arm64)" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
added_arch=0
if [ "$arm64" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  added_arch=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another apt or dpkg (an unattended upgrade, another build's set-up) may hold its locks: apt
# waits for dpkg's lock itself (DPkg::Lock::Timeout) but not for the package lists' or the
# download folder's, so a run that found one of those held is tried again, for up to 20 minutes.
apt_waiting() {
  local out rc waited=0
  while :; do
    rc=0
    out="$("$@" 2>&1)" || rc=$?
    printf '%s\n' "$out"
    [ "$rc" -eq 0 ] && return 0
    if grep -q "Could not get lock\|Unable to lock" <<<"$out" && [ "$waited" -lt 1200 ]; then
      echo "setup: another apt holds its lock; trying again in 10 s"
      sleep 10
      waited=$((waited + 10))
      continue
    fi
    return "$rc"
  done
}
if [ ${#missing[@]} -gt 0 ] || [ "$added_arch" = 1 ]; then
  lock=(-o DPkg::Lock::Timeout=1200)
  apt_waiting $sudo apt-get "${lock[@]}" update
  if [ ${#missing[@]} -gt 0 ]; then
    apt_waiting $sudo env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
fi

#!/usr/bin/env bash
# Serves the built site (scripts/web-build.sh) over http on port 8080, or the one given.
# By default only this machine can open it; pass --lan to let a phone on the same network in.
set -euo pipefail
cd "$(dirname "$0")/.."
site="build-web/site"
port=8080
bind=127.0.0.1
for a in "$@"; do
  case "$a" in
    --lan) bind=0.0.0.0 ;;
    [0-9]*) port="$a" ;;
    *) echo "usage: scripts/web-serve.sh [PORT] [--lan]" >&2; exit 2 ;;
  esac
done
[ -f "$site/index.html" ] || { echo "no site in $site: run scripts/web-build.sh first" >&2; exit 1; }
exec node tests/web/serve.mjs "$site" "$port" "$bind"

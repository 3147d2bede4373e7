#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Some need root (network namespaces); they say so.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for script in "$here"/*.bench.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .bench.sh)"
  bash "$script" "$build"
done

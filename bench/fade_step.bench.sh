#!/usr/bin/env bash
# One fade step over a 1920x1080 32-bit image; the target is at most 10 ms a step.
set -u
build=${1:-build}
exe="$build/bench/fade_step"
[ -x "$exe" ] || { echo "fade_step not built ($exe)"; exit 0; }
"$exe" --benchmark_min_time=1

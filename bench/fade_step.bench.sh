#!/usr/bin/env bash
# One fade step over a 1920x1080 32-bit image on each path this processor runs (the last one
# listed is the one the library uses; target at most 1 ms a step), beside copying the image's
# bytes from memory. CPU time is the figure to read on a busy machine.
set -u
build=${1:-build}
exe="$build/bench/fade_step"
[ -x "$exe" ] || { echo "fade_step not built ($exe)"; exit 0; }
"$exe" --benchmark_min_time=1

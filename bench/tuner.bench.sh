#!/usr/bin/env bash
# The tuner on its own Xvfb display: time from start to its window shown, over 10 starts (the
# interface lister included; target < 300 ms), and its CPU while idle with its timers running, as %
# of one core over 20 s (target < 1 %). Its files go to a temporary folder.
set -u
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
seconds=${SECONDS_TO_MEASURE:-20}
[ -x "$bin/qelvor" ] && [ -x "$bin/tuner_start" ] || { echo "tuner: build first ($bin/qelvor or tuner_start missing)"; exit 1; }
command -v Xvfb >/dev/null || { echo "tuner: needs Xvfb"; exit 1; }

home=$(mktemp -d)
displayfile="$home/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "tuner: Xvfb did not start"; exit 1; }
mkdir -m 700 "$home/runtime"
export DISPLAY=:$(head -n1 "$displayfile") XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/cache" \
       TELLURATE_REGISTRY="$home/registry.sqlite3"
unset QT_QPA_PLATFORM

"$bin/qelvor" >/dev/null 2>&1 & # a first start outside the figures: the disk cache warm, as for a user
warm=$!
sleep 2; kill "$warm"; wait "$warm" 2>/dev/null
"$bin/tuner_start" "$bin/qelvor" 10

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$bin/qelvor" >/dev/null 2>&1 &
pid=$!
sleep 3 # start-up is not part of the idle cost
t0=$(ticks "$pid")
sleep "$seconds"
t1=$(ticks "$pid")
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
  'BEGIN { printf "idle with its timers running: %5.2f %% of one core over %d s (target < 1 %%)\n", (b - a) / hz / s * 100, s }'

#!/usr/bin/env bash
# CPU the monitor uses at its 10 Hz tick, as % of one core over 20 s: on this host, and in a
# network namespace holding 1,000 interfaces. Runs the real program on its own Xvfb display.
set -u
build=${1:-build}
bin=$(cd "$build/bin" && pwd)/tellurate
seconds=${SECONDS_TO_MEASURE:-20}
[ -x "$bin" ] || { echo "monitor_cpu: build first ($bin missing)"; exit 1; }

bench=monitor_cpu
source "$(dirname "$0")/xvfb.inc.sh"
display=$DISPLAY
ns=""
cleanup() {
  xvfb_stop
  [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null
}
trap cleanup EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure LABEL [COMMAND PREFIX...]
measure() {
  local label=$1; shift
  # env and `ip netns exec` replace themselves with the program: $! is the monitor itself.
  env DISPLAY="$display" "$@" "$bin" >/dev/null 2>&1 &
  local pid=$!
  sleep 3 # start-up is not part of the tick's cost
  if [ "$(readlink "/proc/$pid/exe")" != "$bin" ]; then
    echo "$label: the monitor did not start"; return
  fi
  local t0 t1 hz
  hz=$(getconf CLK_TCK)
  t0=$(ticks "$pid")
  sleep "$seconds"
  t1=$(ticks "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "%-28s %5.2f %% of one core over %d s\n", l, (b - a) / hz / s * 100, s }'
}

measure "host interfaces ($(ls /sys/class/net | wc -l))"

if [ "$(id -u)" -ne 0 ]; then
  echo "1,000 interfaces: needs root (network namespaces); skipped"
  exit 0
fi
ns=bench-cpu-$$
ip netns add "$ns"
ip -n "$ns" link set lo up
for i in $(seq 1 1000); do echo "link add ifb$i type ifb"; done | ip -n "$ns" -batch -
for i in $(seq 1 1000); do echo "link set ifb$i up"; done | ip -n "$ns" -batch -
measure "1,000 interfaces (namespace)" ip netns exec "$ns"

#!/usr/bin/env bash
# CPU the monitor uses at its 10 Hz tick, as % of one core over 20 s, beside the terminal
# monitors bmon (-r 0.1) and nload (-t 100) ticking as often, all three in the same 20 s so the
# machine's load is the same for each: on this host's interfaces, and in a network namespace
# whose loopback carries about 100 pings a second. Then the monitor alone in a namespace holding
# 1,000 interfaces. Runs the real program on its own Xvfb display; the peers get a terminal of
# their own (script). ROUNDS rounds (3) of each case, then the median ratio. Needs root for the
# namespaces and to install bmon and nload when missing.
set -u
build=${1:-build}
bin=$(cd "$build/bin" && pwd)/tellurate
seconds=${SECONDS_TO_MEASURE:-20}
rounds=${ROUNDS:-3} # the machine is shared: several rounds, each one with all three side by side
[ -x "$bin" ] || { echo "monitor_cpu: build first ($bin missing)"; exit 1; }

bench=monitor_cpu
if [ "$(id -u)" -eq 0 ] && ! { command -v bmon && command -v nload; } >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  { apt-get install -y -qq --no-install-recommends bmon nload ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends bmon nload; }; } >/dev/null 2>&1
fi
source "$(dirname "$0")/xvfb.inc.sh"
display=$DISPLAY
ns=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  xvfb_stop
  [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null
}
trap cleanup EXIT

# Nanoseconds the process has run on a CPU (its threads included).
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null; }

# start_peer PREFIX... -- COMMAND: runs a terminal program in a terminal of 50 x 160 whose input
# stays open; prints the program's own pid.
start_peer() {
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  sleep $((seconds + 30)) | "${prefix[@]}" env TERM=xterm script -qfec "stty rows 50 cols 160; exec $*" /dev/null \
    >/dev/null 2>&1 &
  local wrapper=$!
  pids+=("$wrapper")
  local child=""
  for _ in $(seq 50); do
    # `ip netns exec` and env become script itself; script's child is the program.
    child=$(pgrep -n -x "$1" -P "$wrapper" 2>/dev/null)
    [ -n "$child" ] && break
    sleep 0.1
  done
  echo "$child"
}

# side_by_side LABEL PREFIX...: the monitor, bmon and nload over the same seconds.
side_by_side() {
  local label=$1; shift
  env DISPLAY="$display" "$@" "$bin" >/dev/null 2>&1 &
  local ours=$!
  pids+=("$ours")
  local bmon nload
  bmon=$(start_peer "$@" -- bmon -r 0.1)
  nload=$(start_peer "$@" -- nload -t 100)
  sleep 3 # start-up is not part of the tick's cost
  if [ "$(readlink "/proc/$ours/exe")" != "$bin" ]; then
    echo "$label: the monitor did not start"; return
  fi
  local names=(ours bmon nload) procs=("$ours" "$bmon" "$nload") before=() after=() i
  for i in 0 1 2; do before[i]=$(cpu_ns "${procs[i]}"); done
  sleep "$seconds"
  for i in 0 1 2; do after[i]=$(cpu_ns "${procs[i]}"); done
  echo "$label, the same $seconds s for each:"
  for i in 0 1 2; do
    if [ -z "${procs[i]}" ] || [ -z "${before[i]}" ] || [ -z "${after[i]}" ]; then
      printf '  %-26s did not run\n' "${names[i]}"
      continue
    fi
    awk -v a="${before[i]}" -v b="${after[i]}" -v s="$seconds" -v n="${names[i]}" \
      'BEGIN { printf "  %-26s %5.2f %% of one core\n", n, (b - a) / 1e9 / s * 100 }'
  done
  local ratio
  ratio=$(awk -v o="$((after[0] - before[0]))" -v b="$((after[1] - before[1]))" -v n="$((after[2] - before[2]))" \
    'BEGIN { if (b > 0 && n > 0) printf "%.2f %.2f", o / b, o / n }')
  if [ -n "$ratio" ]; then
    printf '  %-26s %5.2f x bmon, %5.2f x nload (load %s)\n' ours ${ratio} "$(cut -d' ' -f1 /proc/loadavg)"
    ratios+=("$ratio")
  fi
  for p in "$ours" "$bmon" "$nload"; do kill "$p" 2>/dev/null; done
  wait "$ours" 2>/dev/null
}

# rounds LABEL PREFIX...: side_by_side $rounds times, then the median ratios.
rounds() {
  ratios=()
  local r
  for r in $(seq "$rounds"); do side_by_side "$1, round $r" "${@:2}"; done
  [ "${#ratios[@]}" -gt 0 ] || return
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v l="$1" '{ b[NR] = $1; n[NR] = $2 }
    END { m = int((NR + 1) / 2); printf "%s: median over %d rounds: ours %.2f x bmon\n", l, NR, b[m] }'
}

# measure LABEL PREFIX...: the monitor alone.
measure() {
  local label=$1; shift
  env DISPLAY="$display" "$@" "$bin" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 3
  if [ "$(readlink "/proc/$pid/exe")" != "$bin" ]; then
    echo "$label: the monitor did not start"; return
  fi
  local t0 t1
  t0=$(cpu_ns "$pid")
  sleep "$seconds"
  t1=$(cpu_ns "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  awk -v a="$t0" -v b="$t1" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "%-28s %5.2f %% of one core over %d s\n", l, (b - a) / 1e9 / s * 100, s }'
}

if ! command -v bmon >/dev/null || ! command -v nload >/dev/null; then
  echo "bmon or nload missing (root installs them): the monitor alone"
  measure "host interfaces ($(ls /sys/class/net | wc -l))"
else
  rounds "host interfaces ($(ls /sys/class/net | wc -l)), idle"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "namespaces: need root; skipped"
  exit 0
fi
ns=bench-cpu-$$
ip netns add "$ns"
ip -n "$ns" link set lo up
ip netns exec "$ns" ping -q -i 0.01 127.0.0.1 >/dev/null 2>&1 &
pinger=$!
pids+=("$pinger")
if command -v bmon >/dev/null && command -v nload >/dev/null; then
  rounds "namespace loopback, ~100 pings/s" ip netns exec "$ns"
fi
kill "$pinger" 2>/dev/null
for i in $(seq 1 1000); do echo "link add ifb$i type ifb"; done | ip -n "$ns" -batch -
for i in $(seq 1 1000); do echo "link set ifb$i up"; done | ip -n "$ns" -batch -
measure "1,000 interfaces (namespace)" ip netns exec "$ns"

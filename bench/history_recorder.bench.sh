#!/usr/bin/env bash
# The recorder's CPU and memory beside vnstat's daemon, both sampling every 30 s, side by side in
# one run: on this machine's interfaces, then on 1,000 ifb interfaces in a namespace.
# BENCH_MINUTES (default 10) sets how long each pair runs. Databases live in a temporary folder.
set -u
build=${1:-build}
program=$(cd "$build/bin" && pwd)/statorra-recorder
bench=history_recorder
minutes=${BENCH_MINUTES:-10}
source "$(dirname "$0")/needs.inc.sh"
source "$(dirname "$0")/vnstat.inc.sh"
tmp=$(mktemp -d)
ns=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
have_peer=1
vnstat_ready || have_peer=0

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

# pair LABEL [PREFIX...]: runs both recorders with the prefix for `minutes` and prints both.
pair() {
  local label=$1; shift
  local dir=$tmp/$(echo "$label" | tr -c 'a-z0-9' _)
  mkdir -p "$dir"
  env STATORRA_DB="$dir/traffic.sqlite3" "$@" "$program" --interval 30 >/dev/null 2>&1 &
  local ours=$! peer=""
  pids+=("$ours")
  if [ "$have_peer" = 1 ]; then
    vnstat_config "$dir/vnstat" 30 > "$dir/vnstat.conf"
    "$@" vnstatd -n --config "$dir/vnstat.conf" >/dev/null 2>&1 &
    peer=$!
    pids+=("$peer")
  fi
  sleep 5 # start-up (vnstat adds every interface to its database) is not part of the steady cost
  local hz a0 b0 a1 b1
  hz=$(getconf CLK_TCK)
  a0=$(ticks "$ours"); [ -n "$peer" ] && b0=$(ticks "$peer")
  sleep $((minutes * 60))
  a1=$(ticks "$ours"); [ -n "$peer" ] && b1=$(ticks "$peer")
  awk -v t=$((a1 - a0)) -v hz="$hz" -v s=$((minutes * 60)) -v kb="$(peak_kb "$ours")" -v l="$label" \
    'BEGIN { printf "%-34s statorra-recorder %6.3f %% of one core, %5.1f MB peak RSS\n", l, t / hz / s * 100, kb / 1024 }'
  if [ -n "$peer" ]; then
    awk -v t=$((b1 - b0)) -v hz="$hz" -v s=$((minutes * 60)) -v kb="$(peak_kb "$peer")" -v l="$label" \
      'BEGIN { printf "%-34s vnstatd           %6.3f %% of one core, %5.1f MB peak RSS\n", l, t / hz / s * 100, kb / 1024 }'
  fi
  kill "$ours" $peer 2>/dev/null; wait "$ours" $peer 2>/dev/null
}

pair "host interfaces ($(ls /sys/class/net | wc -l)), ${minutes} min"

ns=bench-rec-$$
ip netns add "$ns"
ip -n "$ns" link set lo up
for i in $(seq 1 1000); do echo "link add d$i type ifb"; done | ip -n "$ns" -batch -
for i in $(seq 1 1000); do echo "link set d$i up"; done | ip -n "$ns" -batch -
pair "1,000 ifb interfaces, ${minutes} min" ip netns exec "$ns"

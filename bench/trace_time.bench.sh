#!/usr/bin/env bash
# Full trace of the namespace topology with every router answering, and the event loop's longest
# stall during traces and 4-echo pings. Needs root (it builds network namespaces).
set -u
build=${1:-build}
bench=trace_time
program="$build/bin/trace_time_bench"
source "$(dirname "$0")/topology.inc.sh"
for kind in datagram raw helper; do
  # The client namespace allows datagram ICMP sockets; refusing them there measures the raw path,
  # and the probe helper's (its pipes and process) is measured on top of the raw one.
  if [ "$kind" = raw ]; then
    ip netns exec "$name-cli" sh -c 'echo "1 0" > /proc/sys/net/ipv4/ping_group_range'
  fi
  ip netns exec "$name-cli" "$program" 198.18.3.2 20 $([ "$kind" = helper ] && echo helper)
done
# IPv6: the same trace and ping over ICMPv6 (datagram, raw, then the probe helper), and beside them
# the peers in the same namespace: tracepath -6 for the full trace, ping -6 for four echoes sent
# back to back.
ip netns exec "$name-cli" sh -c 'echo "0 2147483647" > /proc/sys/net/ipv4/ping_group_range'
target6=2001:db8:0:3::2
for kind in datagram raw helper; do
  if [ "$kind" = raw ]; then
    ip netns exec "$name-cli" sh -c 'echo "1 0" > /proc/sys/net/ipv4/ping_group_range'
  fi
  ip netns exec "$name-cli" "$program" "$target6" 20 $([ "$kind" = helper ] && echo helper)
done
peer() { # label, then the command; prints the median wall time of 20 runs
  local label=$1; shift
  local times=()
  for _ in $(seq 20); do
    local start end
    start=$(date +%s%N)
    ip netns exec "$name-cli" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v l="$label" '{ t[NR] = $1 } END { printf "%-44s median %.2f ms\n", l, t[int((NR + 1) / 2)] / 1000 }'
}
if command -v tracepath >/dev/null; then
  peer "tracepath -6 -n (full trace, peer)" tracepath -6 -n -m 8 "$target6"
else
  echo "tracepath: not installed; no peer figure for the trace"
fi
if command -v ping >/dev/null; then
  peer "ping -6 -c 4 -i 0 (4 echoes, peer)" ping -6 -n -q -c 4 -i 0 "$target6"
else
  echo "ping: not installed; no peer figure for the ping"
fi

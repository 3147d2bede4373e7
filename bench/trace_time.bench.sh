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

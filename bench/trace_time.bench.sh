#!/usr/bin/env bash
# Full trace of the namespace topology with every router answering, and the event loop's longest
# stall during traces and 4-echo pings. Needs root (it builds network namespaces).
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/bin/trace_time_bench"
if [ "$(id -u)" -ne 0 ]; then
  echo "trace_time: skipped, needs root to build network namespaces"
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "trace_time: $program not built" >&2
  exit 1
fi
name="icmpb$$"
topology="$here/../scripts/netns-topology.sh"
trap 'bash "$topology" down "$name"' EXIT
bash "$topology" up "$name" none || exit 1
for kind in datagram raw; do
  # The client namespace allows datagram ICMP sockets; refusing them there measures the raw path.
  if [ "$kind" = raw ]; then
    ip netns exec "$name-cli" sh -c 'echo "1 0" > /proc/sys/net/ipv4/ping_group_range'
  fi
  ip netns exec "$name-cli" "$program" 198.18.3.2 20
done

#!/usr/bin/env bash
# One interface-table read in microseconds: with this machine's interfaces, then in a network
# namespace of 1,000 ifb interfaces (built here and removed afterwards; needs root).
# Usage: interface_read.bench.sh BUILD_DIR
set -u
build=${1:-build}
bin="$build/bin/interface_read"
if [ ! -x "$bin" ]; then
  echo "interface_read: not built ($bin); build the interface_read target first"
  exit 1
fi
# Several runs of each, reported as mean, median and least: the machine may be shared.
args=(--benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
      --benchmark_counters_tabular=true)

echo "-- this machine's interfaces"
"$bin" "${args[@]}"

if [ "$(id -u)" -ne 0 ]; then
  echo "-- 1,000 interfaces: skipped, needs root to build a network namespace"
  exit 0
fi
ns="ifbench-$$"
ip netns add "$ns" || exit 1
trap 'ip netns del "$ns"' EXIT
ip -n "$ns" link set lo up
batch=$(mktemp)
for i in $(seq 0 999); do
  echo "link add ifb$i type ifb"
  echo "link set ifb$i up"
done > "$batch"
ip -n "$ns" -batch "$batch"
rm -f "$batch"
echo "-- 1,000 ifb interfaces in namespace $ns"
ip netns exec "$ns" "$bin" "${args[@]}"

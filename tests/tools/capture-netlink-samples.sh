#!/usr/bin/env bash
# Re-records the rtnetlink samples in tests/data/netlink/ (needs root for the namespace):
#   host-link.bin, host-stats.bin   this machine's own interfaces
#   ns-link.bin, ns-stats.bin       a namespace with a known set of links (see below)
# Usage: capture-netlink-samples.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
tool="$build/bin/netlink_capture"
out=$(cd "$(dirname "$0")/../data/netlink" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root (it builds a network namespace)" >&2; exit 1; }

"$tool" link "$out/host-link.bin"
"$tool" stats "$out/host-stats.bin"

ns="nlsample-$$"
ip netns add "$ns"
trap 'ip netns del "$ns"' EXIT
ip -n "$ns" link set lo up
ip -n "$ns" link add ifb7 type ifb                 # down: admin down
ip -n "$ns" link set ifb7 alias "uplink to the lab"
ip -n "$ns" link add ifb8 type ifb                 # up, no carrier state: unknown and running
ip -n "$ns" link set ifb8 mtu 9000 up
ip -n "$ns" link add vethA type veth peer name vethB
ip -n "$ns" link set vethB address 00:0c:29:1a:05:ff
ip -n "$ns" link set vethA up                      # peer down: lower layer down
for i in 1 2 3; do ip netns exec "$ns" bash -c "echo sample >/dev/udp/127.0.0.1/9"; done   # loopback traffic
ip netns exec "$ns" "$tool" link "$out/ns-link.bin"
ip netns exec "$ns" "$tool" stats "$out/ns-stats.bin"
ip -n "$ns" -s -d link show > "$out/ns-links.txt"
echo "recorded in $out"

#!/usr/bin/env bash
# Re-records the TCP table samples in tests/data/tcp/ (needs root for the namespace): in a fresh
# namespace holding the sockets of tcp_fixture, the sock_diag dumps (IPv4, IPv6, IPv4 in every
# state), the two /proc tables, and `ss -tan` to check them by.
# Usage: capture-tcp-samples.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
out=$(cd "$(dirname "$0")/../data" && mkdir -p tcp && cd tcp && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root (it builds a network namespace)" >&2; exit 1; }

ns="tcpsample-$$"
ip netns add "$ns"
fifo=$(mktemp -u)
mkfifo "$fifo"
cleanup() { exec 3>&- 2>/dev/null || true; wait 2>/dev/null || true; rm -f "$fifo"; ip netns del "$ns"; }
trap cleanup EXIT
ip -n "$ns" link set lo up
ip -n "$ns" addr add 127.0.0.2/8 dev lo 2>/dev/null || true
ip netns exec "$ns" "$build/bin/tcp_fixture" < "$fifo" > "$out/.ready" &
exec 3>"$fifo"
for _ in $(seq 50); do grep -q ready "$out/.ready" && break; sleep 0.1; done
rm -f "$out/.ready"
ip netns exec "$ns" "$build/bin/netlink_capture" tcp4 "$out/ns-diag4.bin"
ip netns exec "$ns" "$build/bin/netlink_capture" tcp6 "$out/ns-diag6.bin"
ip netns exec "$ns" "$build/bin/netlink_capture" tcp4-all "$out/ns-diag4-all.bin"
ip netns exec "$ns" cat /proc/net/tcp > "$out/ns-proc-tcp.txt"
ip netns exec "$ns" cat /proc/net/tcp6 > "$out/ns-proc-tcp6.txt"
ip netns exec "$ns" ss -tan > "$out/ns-ss.txt"
echo "recorded in $out"

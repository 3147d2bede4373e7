#!/usr/bin/env bash
# The main window's "Top download speed" under one steady TCP stream shaped to 330 KB/s with tbf,
# for a minute, in namespaces the bench builds:
#  - between two namespaces over a veth pair (1500-byte packets);
#  - over the loopback of one namespace, whose 64 KB packets each carry 0.2 s of the stream.
# Prints the highest top speed shown against the shaped rate and the largest step of the download
# counter between two reads. Needs root (network namespaces, tc).
set -u
build=${1:-build}
bench=top_speed program="$build/bin/top_speed"
source "$(dirname "$0")/needs.inc.sh"
seconds=${TOP_SPEED_SECONDS:-60}
rate=2640kbit   # 330 KB/s
tx="bntopa$$" rx="bntopb$$"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null
  ip netns del "$tx" 2>/dev/null
  ip netns del "$rx" 2>/dev/null
}
trap cleanup EXIT
ip netns add "$tx" && ip netns add "$rx" || exit 1
ip -n "$tx" link add bntx type veth peer name bnrx netns "$rx" || exit 1
ip -n "$tx" addr add 192.0.2.1/24 dev bntx && ip -n "$rx" addr add 192.0.2.2/24 dev bnrx
for ns in "$tx" "$rx"; do ip -n "$ns" link set lo up; done
ip -n "$tx" link set bntx up && ip -n "$rx" link set bnrx up
ip netns exec "$tx" tc qdisc add dev bntx root tbf rate $rate burst 4kb latency 100ms
# The loopback: a bucket just above one 64 KB packet, or tbf drops them all.
ip netns exec "$rx" tc qdisc add dev lo root tbf rate $rate burst 70kb latency 400ms
watch() { ip netns exec "$rx" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" \
            "$program" watch "$seconds" 330 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2); }

# One stream: receiver in $rx on PORT, sender in namespace FROM towards ADDRESS; the window watches.
stream() {
  ip netns exec "$rx" "$program" recv "$1" &
  sleep 0.3
  ip netns exec "$2" "$program" send "$3" "$1" $((seconds + 5)) &
  watch
  wait
}
echo "veth between two namespaces, tbf $rate:"
stream 9300 "$tx" 192.0.2.2
echo "loopback of one namespace, tbf $rate:"
stream 9301 "$rx" 127.0.0.1

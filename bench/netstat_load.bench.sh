#!/usr/bin/env bash
# The connection table with 10,000 TCP sockets (5,000 connected pairs on the loopback of a
# namespace of its own), IPv4 and then IPv6 (each in a fresh namespace): `ss -tan` beside our
# table reads in the same run, and the window's load, stall and save figures. Needs root (it
# builds network namespaces).
set -u
build=${1:-build}
bench=netstat_load program="$build/bin/netstat_load"
source "$(dirname "$0")/needs.inc.sh"
ns="bnnetstat$$"
trap 'ip netns del "$ns" 2>/dev/null' EXIT
for family in 4 6; do
  ip netns del "$ns" 2>/dev/null
  ip netns add "$ns" && ip -n "$ns" link set lo up || exit 1
  echo "IPv$family: 5,000 connected pairs on the loopback"
  ip netns exec "$ns" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" \
    "$program" 5000 5 0 "$family" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR -e "support raise()" >&2)
done

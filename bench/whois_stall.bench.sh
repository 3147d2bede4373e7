#!/usr/bin/env bash
# The domain lookup window against a stand-in whois server sending 10 MB, with and without line
# breaks, on the loopback of a namespace the bench builds: longest event-loop stall (target
# < 50 ms). Needs root (network namespace).
set -u
build=${1:-build}
bench=whois_stall program="$build/bin/whois_stall"
source "$(dirname "$0")/needs.inc.sh"
ns="bnwhois$$"
trap 'ip netns del "$ns" 2>/dev/null' EXIT
ip netns add "$ns" && ip -n "$ns" link set lo up || exit 1
ip netns exec "$ns" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" "$program" \
  2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)

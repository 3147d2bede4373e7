#!/usr/bin/env bash
# The port listener window under a flood from another process, on the loopback of a namespace the
# bench builds: 10,000 connects (rate logged, longest event-loop stall, peak memory), 10 MB of
# datagrams of 1,400 and of 65,507 bytes, and the same 10,000 connects against `ncat -l -k` for the connect rate.
# Needs root (network namespace; installs Debian's ncat when missing).
set -u
build=${1:-build}
bench=listener_flood program="$build/bin/listener_flood"
source "$(dirname "$0")/needs.inc.sh"
if ! command -v ncat >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ncat >/dev/null 2>&1 \
    || echo "listener_flood: could not install ncat" >&2
fi
ns="bnlisten$$"
ncat_pid=
cleanup() {
  [ -n "$ncat_pid" ] && kill "$ncat_pid" 2>/dev/null
  ip netns del "$ns" 2>/dev/null
}
trap cleanup EXIT
ip netns add "$ns" && ip -n "$ns" link set lo up || exit 1
run() { ip netns exec "$ns" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" "$@" \
          2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2); }

echo "listener window, 10,000 connects:"
run "$program" tcp 7001 10000
echo "listener window, 10 MB of 1400-byte datagrams:"
run "$program" udp 7002 10000000
echo "listener window, 10 MB of 65,507-byte datagrams (each one long line):"
run "$program" udp 7004 10000000 65507
if command -v ncat >/dev/null; then
  # ncat takes about twenty connects a second here: its figure comes from at most 15 s.
  echo "ncat -n -l -k, 10,000 connects (15 s at most):"
  ip netns exec "$ns" ncat -n -l -k 127.0.0.1 7003 >/dev/null 2>&1 </dev/null &
  ncat_pid=$!
  sleep 0.5
  run "$program" connect 7003 10000 15
fi

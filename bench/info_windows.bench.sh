#!/usr/bin/env bash
# The information windows on this machine's real services:
# - the statistics window's CPU at its four refreshes a second, as % of one core, on this host and in
#   a network namespace holding 10,000 TCP sockets, beside nstat and netstat -s run four times a
#   second in the same namespace (each a fresh process reading the same counter files), and /bin/true
#   run the same way (the cost of starting any program four times a second);
# - the time from opening the configuration window to both frames filled and painted;
# - the statistics window's longest event-loop stall and CPU in a namespace holding 500,000 routes
#   (the route count is taken off the window's thread and paced by its cost; target: stall < 50 ms,
#   CPU < 1 %).
set -u
build=${1:-build}
bin=$(cd "$build/bin" && pwd)/info_windows
seconds=${SECONDS_TO_MEASURE:-20}
[ -x "$bin" ] || { echo "info_windows: build first ($bin missing)"; exit 1; }

bench=info_windows
source "$(dirname "$0")/xvfb.inc.sh"
export XDG_RUNTIME_DIR=$(mktemp -d)
ns=""
holder=""
routes_ns=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -n "$routes_ns" ] && ip netns del "$routes_ns" 2>/dev/null
  xvfb_stop
  rm -rf "$XDG_RUNTIME_DIR"
  [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null
}
trap cleanup EXIT

# Runs "$@" four times a second for $0 seconds; prints the runs and the CPU seconds of all of them.
peer_loop='
  end=$((SECONDS + $0)); n=0
  while [ $SECONDS -lt $end ]; do "$@" >/dev/null 2>&1; n=$((n + 1)); read -rt 0.25 <> <(:) || :; done
  f=$(mktemp); times >"$f"  # in this shell: a subshell would not see its children
  echo "$n $(tail -n1 "$f" | awk "{ split(\$1, u, \"m\"); split(\$2, s, \"m\"); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }")"
  rm -f "$f"
'
peer() { # peer LABEL [ip netns exec NS] COMMAND...
  local label=$1; shift
  local prefix=()
  if [ "$1" = ip ]; then prefix=("$1" "$2" "$3" "$4"); shift 4; fi
  if ! command -v "$1" >/dev/null; then echo "$label: $1 not installed, skipped"; return; fi
  "${prefix[@]}" bash -c "$peer_loop" "$seconds" "$@" |
    awk -v l="$label" -v t="$seconds" '{ printf "%-34s %5.2f %% of one core over %d s (%d runs)\n", l, $2 / t * 100, t, $1 }'
}

"$bin" config 20
echo "statistics window, this host:      $("$bin" stats "$seconds" | sed 's/^statistics window: //')"

if [ "$(id -u)" -ne 0 ]; then
  echo "10,000 TCP sockets: needs root (network namespaces); skipped"
  exit 0
fi
ns=bench-info-$$
ip netns add "$ns"
ip -n "$ns" link set lo up
fifo=$(mktemp -u)
mkfifo "$fifo"
ip netns exec "$ns" "$bin" hold 10000 >"$fifo" &
holder=$!
read -r line <"$fifo"
rm -f "$fifo"
echo "namespace: $line ($(ip netns exec "$ns" head -n2 /proc/net/sockstat | tail -n1))"
echo "statistics window, 10,000 sockets: $(ip netns exec "$ns" "$bin" stats "$seconds" | sed 's/^statistics window: //')"
run=(ip netns exec "$ns")
peer "nstat -asz, 4 per second" "${run[@]}" nstat -asz
peer "netstat -s, 4 per second" "${run[@]}" netstat -s
peer "/bin/true, 4 per second" "${run[@]}" /bin/true

# Half a million routes through a dummy link: 10.0.0.0/32 to 10.7.161.31/32.
routes_ns=bench-routes-$$
ip netns add "$routes_ns"
ip -n "$routes_ns" link set lo up
ip -n "$routes_ns" link add dummy0 type dummy 2>/dev/null || ip -n "$routes_ns" link add dummy0 type ifb
ip -n "$routes_ns" link set dummy0 up
awk 'BEGIN { for (i = 0; i < 500000; i++) printf "route add 10.%d.%d.%d/32 dev dummy0\n", int(i / 65536), int(i / 256) % 256, i % 256 }' |
  ip -n "$routes_ns" -batch - || echo "500,000 routes: ip -batch failed"
echo "namespace: $(ip -n "$routes_ns" route show table main | wc -l) routes in the main table"
echo "statistics window, 2 routes:       $("$bin" stall "$seconds" | sed 's/^statistics window: //')"
# A count of this table costs a few hundred ms of CPU and is redone after 200 times that: the CPU
# is taken over at least two minutes so that it holds counts.
echo "statistics window, 500,000 routes: $(ip netns exec "$routes_ns" "$bin" stall "$((seconds > 120 ? seconds : 120))" | sed 's/^statistics window: //')"

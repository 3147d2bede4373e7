#!/usr/bin/env bash
# The tuner's LAN preset applied for real, inside two network namespaces of the bench's own joined by
# a link with 50 ms of delay (25 ms each way; this kernel has no netem: a user-space delay line between two
# TUN devices stands in for it). A TCP transfer from the sender to the receiver with the kernel's
# defaults, then after qelvor-apply has put the preset (RWIN 371260) into the receiver's namespace:
# the receive window a fresh connection advertises (snd_wnd at the sender, from `ss -ti`, once its
# first 64 KiB have arrived) and the transfer's throughput, side by side. Nothing outside the two namespaces is changed.
set -u
build=${1:-build}
bench=tuner_apply
program=$build/bin/qelvor-apply
. "$(dirname "$0")/needs.inc.sh"
line=$build/bin/delay_line
[ -x "$line" ] || { echo "$bench: $line not built" >&2; exit 1; }

receiver=qbr$$ sender=qbs$$
bytes=${BYTES:-16000000}
port=5201
cleanup() {
  [ -n "${linkpid:-}" ] && kill "$linkpid" 2>/dev/null
  ip netns del "$receiver" 2>/dev/null
  ip netns del "$sender" 2>/dev/null
}
trap cleanup EXIT
ip netns add "$receiver" && ip netns add "$sender" || exit 1
ip -n "$receiver" link set lo up
ip -n "$sender" link set lo up

fifo=$(mktemp -u)
mkfifo "$fifo"
"$line" link "$receiver" dl0 "$sender" dl1 25 >"$fifo" &
linkpid=$!
read -r ready <"$fifo"
rm -f "$fifo"
[ "$ready" = ready ] || { echo "$bench: the delay line did not start"; exit 1; }
ip -n "$receiver" addr add 192.168.77.1/30 dev dl0 && ip -n "$receiver" link set dl0 up
ip -n "$sender" addr add 192.168.77.2/30 dev dl1 && ip -n "$sender" link set dl1 up

# The window the receiver advertises, as the sender's socket knows it (snd_wnd in ss -ti).
window() {
  local w
  w=$(ip netns exec "$sender" ss -tin "dport = :$port" | grep -o 'snd_wnd:[0-9]*' | head -n1 | cut -d: -f2)
  echo "${w:-?}"
}

# One transfer: prints "WINDOW SECONDS": the window the receiver advertises once the first 64 KiB
# have arrived (the kernel offers at most 65535 in the handshake, before scaling starts), and the
# whole transfer's time.
transfer() {
  local out w
  out=$(mktemp)
  ip netns exec "$receiver" "$line" receive "$port" "$bytes" >"$out" &
  local rx=$!
  sleep 0.3
  ip netns exec "$sender" "$line" send 192.168.77.1 "$port" "$bytes" 600 &
  local tx=$!
  sleep 0.4
  w=$(window)
  wait "$tx"
  wait "$rx"
  echo "$w $(tail -n1 "$out")"
  rm -f "$out"
}

defaults=$(ip netns exec "$receiver" cat /proc/sys/net/ipv4/tcp_rmem | tr '\t' ' ')
read -r before_w before_seconds <<<"$(transfer)"

# The LAN preset as the tuner sends it (README: default buffer = 2 x RWIN, min and max kept).
read -r min _ max <<<"$defaults"
request="qelvor-apply 1
set net.ipv4.tcp_rmem $min 742520 $max
set net.ipv4.ip_default_ttl 128
set net.ipv6.conf.all.hop_limit 128
set net.ipv6.conf.default.hop_limit 128
mtu dl0 1500
drop-in write
end"
answers=$(printf '%s\n' "$request" | ip netns exec "$receiver" "$program")
echo "$answers" | grep -q '^done$' || { echo "$bench: the helper did not apply the preset: $answers"; exit 1; }
read -r after_w after_seconds <<<"$(transfer)"

mbps() { awk -v b="$((bytes - 65536))" -v s="$1" 'BEGIN { if (s > 0) printf "%.1f", b * 8 / s / 1e6; else print "?" }'; }
echo "$bench: link with 50 ms round trip (25 ms each way, as netem's 50 ms on one side), $bytes bytes to the receiver"
printf '  %-52s %-22s %s\n' "receiver's settings" "window after 64 KiB" "throughput"
printf '  %-52s %-22s %s Mbit/s (%s s)\n' "kernel defaults (tcp_rmem $defaults)" "$before_w bytes" \
  "$(mbps "$before_seconds")" "$before_seconds"
printf '  %-52s %-22s %s Mbit/s (%s s)\n' "LAN preset (RWIN 371260, tcp_rmem default 742520)" "$after_w bytes" \
  "$(mbps "$after_seconds")" "$after_seconds"
echo "  (throughput of the bytes after the first 64 KiB; the kernel's auto-tuning, kept as the system"
echo "   had it, grows the window beyond these figures during the transfer)"

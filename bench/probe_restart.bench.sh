#!/usr/bin/env bash
# What a normal user sends through the probe helper while a loop restarts it as fast as it can,
# each copy asked for 64 probes, of the largest size or of ping's: echo requests and bytes leaving the loopback of a
# namespace of the bench's own, per second. Beside it, in the same run, a normal user's ping at
# its shortest interval with the same packet size. Needs root (namespace, file capability).
set -u
build=${1:-build}
bench=probe_restart
program="$build/bin/echoprobe"
source "$(dirname "$0")/needs.inc.sh"
seconds=${PROBE_RESTART_SECONDS:-5}
dir=$(mktemp -d)
ns=probe-restart-$$
trap 'ip netns del "$ns" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$program" "$dir/echoprobe"
chmod 755 "$dir"
setcap cap_net_raw+ep "$dir/echoprobe"
ip netns add "$ns"
ip -n "$ns" link set lo up
# Nobody may open datagram ICMP sockets here: the helper is the only way, as it is where it is used.
ip netns exec "$ns" sh -c 'echo "1 0" > /proc/sys/net/ipv4/ping_group_range; echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'
for i in $(seq 1 64); do echo "$i send-probe ip-4 127.0.0.1 ttl 64 size 65500 timeout 1"; done > "$dir/large"
for i in $(seq 1 64); do echo "$i send-probe ip-4 127.0.0.1 ttl 64 size 56 timeout 1"; done > "$dir/small"

counters() {   # echo requests sent, bytes through lo
  ip netns exec "$ns" awk '/^Icmp:/ { if (!n++) { for (i = 1; i <= NF; i++) if ($i == "OutEchos") c = i }
                                       else printf "%s ", $c }' /proc/net/snmp
  ip netns exec "$ns" cat /sys/class/net/lo/statistics/tx_bytes
}
measure() {   # label, command run as nobody inside the namespace for $seconds
  local label=$1 before after
  shift
  before=$(counters)
  timeout "$seconds" ip netns exec "$ns" setpriv --reuid 65534 --regid 65534 --clear-groups sh -c "$*" \
    >/dev/null 2>&1
  after=$(counters)
  set -- $before $after
  awk -v l="$label" -v e=$(( $3 - $1 )) -v b=$(( $4 - $2 )) -v s="$seconds" \
    'BEGIN { printf "%s: %d echo requests/s, %.1f MB/s\n", l, e / s, b / s / 1e6 }'
}
for size in large small; do
  measure "echoprobe restarted in 4 loops at once, 64 $size probes a start" \
    "for j in 1 2 3 4; do (while :; do $dir/echoprobe < $dir/$size; done) & done; wait"
done
measure "ping -i 0.002 -s 65500 as a normal user" "ping -q -i 0.002 -s 65500 127.0.0.1"
measure "ping -i 0.002 -s 56 as a normal user" "ping -q -i 0.002 -s 56 127.0.0.1"

#!/usr/bin/env bash
# A small routed network in network namespaces, for trace route and echo tests. Needs root.
#
#   netns-topology.sh up NAME [SILENT]    build it; SILENT is the router (1-3) that never sends
#                                         time-exceeded, or "none"; default 2
#   netns-topology.sh down NAME           remove it (also after a half-built "up")
#
# Namespaces: NAME-cli, NAME-r1, NAME-r2, NAME-r3, NAME-tgt, in a line joined by veth pairs.
# Link i (0..3) is 198.18.i.0/24 (the benchmarking range, used only inside the namespaces):
# the left end is .1, the right end .2.
#
#   client 198.18.0.1        r1 198.18.0.2 / 198.18.1.1      r2 198.18.1.2 / 198.18.2.1
#   r3 198.18.2.2 / 198.18.3.1                              target 198.18.3.2
#
# Destinations beyond r3 that never arrive:
#   198.18.9.0/24   r3 has an "unreachable" route: it answers host unreachable
#   198.18.10.0/24  r3 has no route at all: it answers net unreachable
#   198.18.11.0/24  r3 has a blackhole route: nobody answers
#
# IPv6 beside it (the documentation range, used only inside the namespaces): link i is
# 2001:db8:0:i::/64, left end ::1, right end ::2, so the target is 2001:db8:0:3::2. Beyond r3,
# 2001:db8:9::/48 has an "unreachable" route and 2001:db8:a::/48 none (both answered as no route,
# ICMPv6 has one code for the two), 2001:db8:b::/48 a blackhole route.
# The client may open unprivileged ICMP sockets (ping_group_range covers every group).
set -euo pipefail

usage() { echo "usage: $0 up NAME [1|2|3|none] | down NAME" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1 name=$2 silent=${3:-2}
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: needs root (it creates network namespaces)" >&2
  exit 1
fi

nodes=(cli r1 r2 r3 tgt)
ns() { echo "$name-$1"; }
in_ns() { local n=$1; shift; ip netns exec "$(ns "$n")" "$@"; }
# Writes a per-namespace setting through /proc/sys, which shows the writer's namespace.
set_sys() { in_ns "$1" sh -c "echo '$3' > /proc/sys/$2"; }

# True when the kernel has finished the node's IPv6 set-up, which it does after the commands that
# ask for it return (on a busy machine, a while after): every veth is up with its link-local
# address, no address is tentative, and every address has its local route (given once the
# kernel's address work has run, which also joins the address's solicited-node group, so that
# neighbour solicitations for it are heard). A router without a link-local address sends no
# neighbour solicitation, and one whose address work has not run hears none: the first probes
# through it would be lost.
ipv6_ready() {
  local n links addresses locals dev address
  n=$(ns "$1")
  links=$(ip -n "$n" -o link show type veth)
  addresses=$(ip -n "$n" -6 -o addr show)
  locals=$(ip -n "$n" -6 route show table local type local | awk '{print $2}')
  [[ $addresses != *tentative* ]] || return 1
  for dev in $(awk -F': ' '{print $2}' <<<"$links" | cut -d@ -f1); do
    [[ $(grep "^[0-9]*: $dev@" <<<"$links") == *"state UP"* ]] || return 1
    [ -n "$(awk -v d="$dev" '$2 == d && $4 ~ /^fe80:/' <<<"$addresses")" ] || return 1
  done
  for address in $(awk '{sub("/.*", "", $4); print $4}' <<<"$addresses"); do
    grep -qxF "$address" <<<"$locals" || return 1
  done
}

# Waits up to five seconds for every node's IPv6 set-up.
wait_ipv6_ready() {
  local n tries
  for n in "${nodes[@]}"; do
    for ((tries = 0; tries < 100; tries++)); do
      ipv6_ready "$n" && continue 2
      sleep 0.05
    done
    echo "$0: the kernel had not finished the IPv6 set-up of $(ns "$n") after 5 s" >&2
    return 1
  done
}

down() {
  for n in "${nodes[@]}"; do
    ip netns del "$(ns "$n")" 2>/dev/null || true
  done
}

up() {
  for n in "${nodes[@]}"; do
    ip netns add "$(ns "$n")"
    ip -n "$(ns "$n")" link set lo up
    # Link-local addresses too are usable at once: a router whose link-local address is still
    # tentative cannot resolve its neighbours, and the first probes would be lost.
    set_sys "$n" net/ipv6/conf/all/accept_dad 0
    set_sys "$n" net/ipv6/conf/default/accept_dad 0
  done
  # Link i joins nodes[i] (left, .1) and nodes[i+1] (right, .2).
  for i in 0 1 2 3; do
    local left=${nodes[$i]} right=${nodes[$((i + 1))]}
    ip link add "l$i" netns "$(ns "$left")" type veth peer name "r$i" netns "$(ns "$right")"
    ip -n "$(ns "$left")" addr add "198.18.$i.1/24" dev "l$i"
    ip -n "$(ns "$right")" addr add "198.18.$i.2/24" dev "r$i"
    # nodad: usable at once, not after duplicate address detection.
    ip -n "$(ns "$left")" addr add "2001:db8:0:$i::1/64" dev "l$i" nodad
    ip -n "$(ns "$right")" addr add "2001:db8:0:$i::2/64" dev "r$i" nodad
    ip -n "$(ns "$left")" link set "l$i" up
    ip -n "$(ns "$right")" link set "r$i" up
  done

  for r in r1 r2 r3; do
    set_sys "$r" net/ipv4/ip_forward 1
    # Every probe gets its error, however fast they come.
    set_sys "$r" net/ipv4/icmp_ratelimit 0
    set_sys "$r" net/ipv4/icmp_msgs_per_sec 100000 2>/dev/null || true
    set_sys "$r" net/ipv6/conf/all/forwarding 1
    set_sys "$r" net/ipv6/icmp/ratelimit 0
  done
  set_sys cli net/ipv4/ping_group_range "0 2147483647"

  ip -n "$(ns cli)" route add default via 198.18.0.2
  ip -n "$(ns tgt)" route add default via 198.18.3.1
  local far
  for far in 198.18.2.0/24 198.18.3.0/24 198.18.9.0/24 198.18.10.0/24 198.18.11.0/24; do
    ip -n "$(ns r1)" route add "$far" via 198.18.1.2
  done
  ip -n "$(ns r2)" route add 198.18.0.0/24 via 198.18.1.1
  for far in 198.18.3.0/24 198.18.9.0/24 198.18.10.0/24 198.18.11.0/24; do
    ip -n "$(ns r2)" route add "$far" via 198.18.2.2
  done
  for far in 198.18.0.0/24 198.18.1.0/24; do
    ip -n "$(ns r3)" route add "$far" via 198.18.2.1
  done
  ip -n "$(ns r3)" route add unreachable 198.18.9.0/24
  ip -n "$(ns r3)" route add blackhole 198.18.11.0/24

  ip -6 -n "$(ns cli)" route add default via 2001:db8:0:0::2
  ip -6 -n "$(ns tgt)" route add default via 2001:db8:0:3::1
  ip -6 -n "$(ns r1)" route add default via 2001:db8:0:1::2
  ip -6 -n "$(ns r2)" route add 2001:db8:0:0::/64 via 2001:db8:0:1::1
  ip -6 -n "$(ns r2)" route add default via 2001:db8:0:2::2
  ip -6 -n "$(ns r3)" route add 2001:db8:0:0::/63 via 2001:db8:0:2::1
  ip -6 -n "$(ns r3)" route add unreachable 2001:db8:9::/48
  ip -6 -n "$(ns r3)" route add blackhole 2001:db8:b::/48

  if [ "$silent" != none ]; then
    in_ns "r$silent" nft -f - <<'EOF'
table inet silent {
  chain out {
    type filter hook output priority 0;
    icmp type time-exceeded drop
    icmpv6 type time-exceeded drop
  }
}
EOF
  fi
  wait_ipv6_ready
}

case $action in
  up)
    case $silent in 1|2|3|none) ;; *) usage ;; esac
    trap down ERR
    up
    ;;
  down) down ;;
  *) usage ;;
esac

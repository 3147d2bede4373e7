#!/usr/bin/env bash
# 10,000 reverse lookups of 50 addresses (127.0.0.1-50) through the name service, in a network
# namespace whose hosts file names them all and whose resolver reads files only, so no lookup
# leaves the machine. Needs root (namespace, and `ip netns exec` mounting /etc/netns/NAME).
set -u
build=${1:-build}
bench=name_pool program="$build/bin/name_pool"
source "$(dirname "$0")/needs.inc.sh"
ns="bnname$$"
etc="/etc/netns/$ns"
trap 'ip netns del "$ns" 2>/dev/null; rm -rf "$etc"' EXIT
mkdir -p "$etc"
{
  echo "127.0.0.1 localhost"
  for i in $(seq 2 50); do echo "127.0.0.$i host-$i.bench"; done
} > "$etc/hosts"
echo "hosts: files" > "$etc/nsswitch.conf"
echo "nameserver 127.0.0.1" > "$etc/resolv.conf"
ip netns add "$ns" || exit 1
ip -n "$ns" link set lo up
ip netns exec "$ns" "$program" 10000 50

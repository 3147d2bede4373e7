# Sourced by the benches that run in the namespace topology (client, three routers, target, every
# router answering): checks root and the program, brings the topology up as "$name" and takes it
# down on exit. Set `bench` (the bench's name) and `program` (its binary) before sourcing.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/needs.inc.sh"
name="bn${bench:0:4}$$"
topology="$here/../scripts/netns-topology.sh"
trap 'bash "$topology" down "$name"' EXIT
bash "$topology" up "$name" none || exit 1

# Sourced by the benches that run in the namespace topology (client, three routers, target, every
# router answering): checks root and the program, brings the topology up as "$name" and takes it
# down on exit. Set `bench` (the bench's name) and `program` (its binary) before sourcing.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "$bench: skipped, needs root to build network namespaces"
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "$bench: $program not built" >&2
  exit 1
fi
name="bn${bench:0:4}$$"
topology="$here/../scripts/netns-topology.sh"
trap 'bash "$topology" down "$name"' EXIT
bash "$topology" up "$name" none || exit 1

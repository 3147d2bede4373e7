#!/usr/bin/env bash
# The port scanner on the loopback of a namespace of its own: the full range 1-65535 with 25 and
# 99 sockets beside the floor, a bare loop of blocking connects (target: at most 1.1 x the bare
# loop, and 99 sockets no slower than 25), and nmap's connect scan in the same namespace; the
# event loop's longest stall (target < 20 ms, also with one other busy process: load about 2),
# the CPU of the progress display, and 1,000 ports of a host that drops every probe with 99
# sockets (about ceil(1000/99) x the 2 s time-out). On a busy machine read the CPU figures.
# Needs root (namespaces, and nmap from Debian, installed here when missing).
set -u
build=${1:-build}
bench=port_scan program="$build/bin/port_scan"
source "$(dirname "$0")/needs.inc.sh"
if ! command -v nmap >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  { apt-get install -y -qq --no-install-recommends nmap || { apt-get update -qq && apt-get install -y -qq --no-install-recommends nmap; }; } >/dev/null 2>&1
fi

ns="bnscan$$"
spinner=""
trap 'ip netns del "$ns" 2>/dev/null; [ -n "$spinner" ] && kill "$spinner" 2>/dev/null' EXIT
ip netns add "$ns" && ip -n "$ns" link set lo up || exit 1

run() { ip netns exec "$ns" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" "$program" "$@" \
          2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2); }

cpu_of() { sed -n 's/.*(cpu \([0-9.]*\) s.*/\1/p' <<<"$1"; }
load() { cut -d' ' -f1 /proc/loadavg; }
for round in 1 2 3; do
  bare=$(run bare)
  echo "$bare"
  for sockets in 25 99; do
    ours=$(run full "$sockets")
    echo "$ours"
    awk -v o="$(cpu_of "$ours")" -v b="$(cpu_of "$bare")" -v s="$sockets" -v l="$(load)" \
      'BEGIN { if (b > 0) printf "  %d sockets: %.2f x the bare loop in CPU (target <= 1.1; load %s)\n", s, o / b, l }'
  done
done
# Load about 2: a second process keeps a core busy during the scan.
bash -c 'while :; do :; done' &
spinner=$!
echo "with one other busy process (load before it: $(uptime | sed 's/.*load average: //')):"
run full 25
echo "  load after: $(uptime | sed 's/.*load average: //') (the stall target, < 20 ms, is for load about 2)"
kill "$spinner"; wait "$spinner" 2>/dev/null; spinner=""
if command -v nmap >/dev/null; then
  # nmap needs listeners too: the same four ports, held by a helper for the runs.
  ip netns exec "$ns" "$program" hold 300 &
  holder=$!
  sleep 0.5
  for round in 1 2 3; do
    out=$( { /usr/bin/time -f 'TIME %e %U %S' ip netns exec "$ns" nmap -n -Pn -sT -p1-65535 -T5 127.0.0.1; } 2>&1)
    echo "$out" | awk '/\/tcp +open/ { open++ } /^TIME/ { t = $2; cpu = $3 + $4 }
      END { printf "%-40s %7.3f s  (cpu %.3f s, %d open)\n", "nmap -sT -p1-65535 -T5", t, cpu, open }'
  done
  kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
else
  echo "nmap: not available (apt-get install nmap failed); no peer figure"
fi
# From here on ports 20000-20999 drop every SYN, as a filtering host does.
ip netns exec "$ns" nft 'add table ip t; add chain ip t in { type filter hook input priority 0; }; add rule ip t in tcp dport 20000-20999 drop'
run progress-cpu 5
run range 20000 20999 99

#!/usr/bin/env bash
# Two programs write 60,000 registry values each without pause while a third opens the store and
# writes one value every 20 ms: the third one's open failures, write failures and worst wait.
# Usage: registry_wait.bench.sh BUILD_DIR [VALUES_PER_WRITER]
set -u
build=${1:-build}
count=${2:-60000}
writer="$build/bin/registry_writer"
third="$build/bin/registry_wait"
for p in "$writer" "$third"; do
  if [ ! -x "$p" ]; then
    echo "registry_wait: $p not built" >&2
    exit 1
  fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/registry.sqlite3"
"$writer" "$file" first "$count" "$dir/go" & a=$!
"$writer" "$file" second "$count" "$dir/go" & b=$!
"$third" "$file" "$dir/stop" & c=$!
start=$(date +%s%N)
touch "$dir/go"
wait "$a"; ra=$?
wait "$b"; rb=$?
end=$(date +%s%N)
touch "$dir/stop"
wait "$c"
printf 'two writers: %d values each in %d ms, exit codes %d and %d\n' "$count" $(( (end - start) / 1000000 )) "$ra" "$rb"

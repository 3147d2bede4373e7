#!/usr/bin/env bash
# A short libFuzzer run of one fuzz entry from its seed corpus: fails when the entry crashes or a
# sanitizer objects; the input that did it is kept beside the entry (artifacts/) to replay with
# `ENTRY FILE`. Exit 77 (a skip for CTest) when the entry was not built.
# Usage: fuzz-smoke.sh ENTRY SECONDS SEED_DIR
set -u
entry=$1 seconds=$2 seeds=$3
if [ ! -x "$entry" ]; then
  echo "skipped: $entry not built (needs Clang with libFuzzer; scripts/setup.sh installs them)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$(dirname "$entry")/artifacts"
mkdir -p "$scratch/corpus" "$artifacts"
# New inputs go to the scratch corpus, never into the seeds. Leak checks are off: they need
# ptrace, which containers often refuse, and leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0
if "$entry" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
     -artifact_prefix="$artifacts/$(basename "$entry")-" -print_final_stats=1 \
     "$scratch/corpus" "$seeds" >"$scratch/log" 2>&1; then
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$scratch/log" | tail -2
  exit 0
fi
tail -n 60 "$scratch/log"
echo "fuzz entry $(basename "$entry") failed; the input is in $artifacts"
exit 1

# Sourced by the benches that build network namespaces: set `bench` (its name) and `program` (its
# binary) first. Not root: says so and skips the bench (exit 0). Program not built: fails.
if [ "$(id -u)" -ne 0 ]; then
  echo "$bench: skipped, needs root to build network namespaces"
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "$bench: $program not built" >&2
  exit 1
fi

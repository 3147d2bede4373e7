#!/usr/bin/env bash
# A synthetic year of 50 interfaces: our database's size beside vnstat's with the same rows kept
# (vnstat configured to our retention), and the Statorra window's time from start to drawn charts
# on that year (on its own Xvfb display).
set -u
build=${1:-build}
program=$(cd "$build/bin" && pwd)/history_year
bench=history_year
[ -x "$program" ] || { echo "$bench: $program not built"; exit 1; }
tmp=$(mktemp -d)
source "$(dirname "$0")/xvfb.inc.sh"
trap 'xvfb_stop; rm -rf "$tmp"' EXIT

DISPLAY=$DISPLAY "$program" "$tmp/traffic.sqlite3" 50

source "$(dirname "$0")/vnstat.inc.sh"
vnstat_ready || exit 0
# The same year in vnstat's own database: its daemon makes the schema for 50 ifb interfaces in
# a namespace, then its tables get the rows our retention keeps (2 days of 5-minute rows,
# 60 days of hours, 365 days, 13 months, 10 top days), each with a count of bytes.
ns=bench-vnyear-$$
ip netns add "$ns" && trap 'xvfb_stop; ip netns del "$ns" 2>/dev/null; rm -rf "$tmp"' EXIT
for i in $(seq 0 49); do echo "link add eth$i type ifb"; done | ip -n "$ns" -batch -
for i in $(seq 0 49); do echo "link set eth$i up"; done | ip -n "$ns" -batch -
vnstat_config "$tmp/vnstat" 30 > "$tmp/vnstat.conf"
ip netns exec "$ns" vnstatd -n --config "$tmp/vnstat.conf" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 50); do [ -s "$tmp/vnstat/vnstat.db" ] && break; sleep 0.2; done
sleep 2; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
sqlite3 "$tmp/vnstat/vnstat.db" <<'SQL'
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1439)
INSERT OR REPLACE INTO hour (interface, date, rx, tx)
  SELECT id, strftime('%Y-%m-%d %H:00:00', 'now', '-' || i || ' hours'), 40000000 + i, 4000000 + i FROM interface, n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 575)
INSERT OR REPLACE INTO fiveminute (interface, date, rx, tx)
  SELECT id, strftime('%Y-%m-%d %H:%M:00', 'now', '-' || (i * 5) || ' minutes'), 3000000 + i, 300000 + i FROM interface, n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 364)
INSERT OR REPLACE INTO day (interface, date, rx, tx)
  SELECT id, date('now', '-' || i || ' days'), 960000000 + i, 96000000 + i FROM interface, n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 12)
INSERT OR REPLACE INTO month (interface, date, rx, tx)
  SELECT id, date('now', 'start of month', '-' || i || ' months'), 29000000000 + i, 2900000000 + i FROM interface, n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT OR REPLACE INTO top (interface, date, rx, tx)
  SELECT id, date('now', '-' || (i * 17) || ' days'), 990000000 + i, 99000000 + i FROM interface, n;
VACUUM;
SQL
rows=$(sqlite3 "$tmp/vnstat/vnstat.db" "SELECT (SELECT count(*) FROM fiveminute) + (SELECT count(*) FROM hour) + (SELECT count(*) FROM day) + (SELECT count(*) FROM month)")
ours=$(sqlite3 "$tmp/traffic.sqlite3" "SELECT (SELECT count(*) FROM fiveminute) + (SELECT count(*) FROM hour) + (SELECT count(*) FROM day) + (SELECT count(*) FROM month)")
sqlite3 "$tmp/traffic.sqlite3" VACUUM
awk -v a="$(stat -c %s "$tmp/traffic.sqlite3")" -v b="$(stat -c %s "$tmp/vnstat/vnstat.db")" -v ra="$ours" -v rb="$rows" \
  'BEGIN { printf "database after a year of 50 interfaces (vacuumed): ours %.1f MB (%d rows), vnstat %.1f MB (%d rows)\n", a / 1e6, ra, b / 1e6, rb }'

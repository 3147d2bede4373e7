# Sourced by the benches that show windows: starts a private Xvfb, which picks a free display itself
# and writes its number once it accepts connections, and exports DISPLAY. The bench's EXIT trap calls
# xvfb_stop. Set `bench` (the bench's name) before sourcing.
command -v Xvfb >/dev/null || { echo "$bench: needs Xvfb"; exit 1; }
xvfb_displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
xvfb_stop() {
  kill "$xvfb_pid" 2>/dev/null
  rm -f "$xvfb_displayfile"
}
for _ in $(seq 100); do [ -s "$xvfb_displayfile" ] && break; sleep 0.1; done
[ -s "$xvfb_displayfile" ] || { xvfb_stop; echo "$bench: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$xvfb_displayfile")

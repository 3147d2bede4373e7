#!/usr/bin/env bash
# The trace and ping windows on the real echo service, in the namespace topology with every
# router answering: time of a full trace through FrmTrace (target < 0.1 s) and the event loop's
# longest stall during traces and pings (target < 50 ms). Needs root (it builds network namespaces).
set -u
build=${1:-build}
bench=window_stall
program="$build/bin/window_stall"
source "$(dirname "$0")/topology.inc.sh"
# The windows are drawn off screen; the offscreen platform's notices are not figures.
ip netns exec "$name-cli" env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qpa.*=false" \
  "$program" 198.18.3.2 20 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)

#!/usr/bin/env bash
# Runs every test with CTest. Tests that need an X server get one from xvfb-run; the rest
# run on Qt's offscreen platform whatever the display.
set -euo pipefail
build=$1
cmd=(ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)")
if command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "${cmd[@]}"
fi
exec "${cmd[@]}"

#!/usr/bin/env bash
# Starts the monitor, or says in one line why it cannot show a window.
set -u
bin=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: run 'make run' from a desktop session, or under a virtual one: xvfb-run -a make run" >&2
  exit 1
fi
exec "$bin"

#!/usr/bin/env bash
# Runs one test program on an X server of its own: Xvfb with Mesa's software
# OpenGL, started for this program and stopped when it ends (also when it
# fails or is killed at its timeout). Tests that share one server race for the
# keyboard focus, and a client that connects while the server resets after its
# last client left loses its connection.
# Usage: with_display.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

work=$(mktemp -d)
server=""
program=""
stop() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  [[ -n "$work" ]] && rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb picks a free display itself and writes its number once it accepts
# clients; -noreset keeps it from resetting between the test's own clients.
mkfifo "$work/ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/ready" 2>"$work/xvfb.log" &
server=$!
if ! read -r -t 60 number <"$work/ready" || [[ -z "$number" ]]; then
  echo "with_display.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
# Nothing is left behind even when this script is killed outright.
rm -rf "$work"
work=""

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
"$@" &
program=$!
wait "$program"
status=$?
program=""
exit "$status"

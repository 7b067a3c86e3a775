#!/usr/bin/env bash
# window_paint.sh DEMO [wine]
#
# Looks at the "Attendere" window on a virtual X display: starts the window
# demo (scenario_window_demo, or its .exe under Wine), waits until its window
# is on the screen, lets a second pass while the demo's thread is busy (as a
# run's is), takes a screenshot and checks that the window holds more than
# its background: the word was painted before the work, not left for an
# event loop that never comes. Needs Xvfb, xwininfo and ImageMagick.
set -euo pipefail

demo="${1:?usage: window_paint.sh DEMO [wine]}"
runner=("${@:2}")
lavoro="$(mktemp -d "${TMPDIR:-/tmp}/scenario-window-paint.XXXXXX")"
xvfb_pid=""
demo_pid=""
finish() {
  [[ -n "$demo_pid" ]] && kill "$demo_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$lavoro"
}
trap finish EXIT

# One attempt: a display of its own (Xvfb picks a free number and says
# which), the demo started on it, and the wait for its window. Sets
# geometry to the window's client area as xwininfo places it (WxH+X+Y), or
# leaves it empty, having told what there is to know: whether the demo still
# runs, what it and the X server wrote, and which windows the display holds.
attempt() {
  local n="$1"
  geometry=""
  Xvfb -displayfd 3 -screen 0 800x600x24 3>"$lavoro/display$n" >"$lavoro/xvfb$n.err" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$lavoro/display$n" ]] && break; sleep 0.1; done
  if [[ ! -s "$lavoro/display$n" ]]; then
    echo "window paint: Xvfb did not start"
    sed 's/^/Xvfb: /' "$lavoro/xvfb$n.err" | head -20
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    return
  fi
  export DISPLAY=":$(head -n1 "$lavoro/display$n")"
  "${runner[@]}" "$lavoro/$(basename "$demo")" 30 2>"$lavoro/demo$n.err" &
  demo_pid=$!
  local until=$((SECONDS + 60))
  while ((SECONDS < until)); do
    geometry="$(xwininfo -root -tree 2>/dev/null | awk '/"scenario": \(/ && $NF ~ /^\+/ {print $(NF-1); exit}')" || true
    [[ -n "$geometry" ]] && break
    sleep 0.1
  done
  [[ -n "$geometry" ]] && return
  {
    echo "window paint: no window appeared on $DISPLAY"
    if kill -0 "$demo_pid" 2>/dev/null; then echo "the demo is still running"; else
      local status=0
      wait "$demo_pid" || status=$?
      echo "the demo ended with status $status"
    fi
    sed 's/^/demo: /' "$lavoro/demo$n.err" | head -20
    sed 's/^/Xvfb: /' "$lavoro/xvfb$n.err" | head -20
    xwininfo -root -tree 2>&1 | head -20
  }
  kill "$demo_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$demo_pid" "$xvfb_pid" 2>/dev/null || true
  demo_pid="" xvfb_pid=""
}

cp "$demo" "$lavoro/"
[[ -f "$(dirname "$demo")/scenario_window.so" ]] && cp "$(dirname "$demo")/scenario_window.so" "$lavoro/"
# A window that never appears is told in full, then tried once more on a
# fresh display: the paint is what this checks, and a display that failed
# once (seen once in CI, never here) says nothing about it.
attempt 1
if [[ -z "$geometry" ]]; then
  echo "window paint: a second attempt"
  attempt 2
fi
if [[ -z "$geometry" ]]; then echo "window paint: no window appeared"; exit 1; fi
sleep 1
import -window root "$lavoro/shot.png"
# The window's client area, as xwininfo placed it: WxH+X+Y.
colours="$(convert "$lavoro/shot.png" -crop "$geometry" -format '%k' info:)"
echo "window paint: window $geometry, $colours colours in it"
if ((colours < 3)); then
  echo "window paint: the window is an empty box; its text was not painted"
  exit 1
fi

#!/usr/bin/env bash
# Installs what is missing, builds the Windows program (release, stripped) and
# starts it under Wine. The program lives in run/, so its data survives
# between runs. Without a display a virtual one is started, a screenshot of
# the first window is written to run/screenshot.png and the program ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_missing
build_program
wine_setup

RUN_DIR="$VORDA_ROOT/run"
mkdir -p "$RUN_DIR"
cp "$BUILD_RELEASE/bin/vorda.exe" "$RUN_DIR/vorda.exe"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  say "starting $RUN_DIR/vorda.exe on $DISPLAY"
  cd "$RUN_DIR"
  exec wine ./vorda.exe
fi

ensure_display
say "no display found: started a virtual one ($DISPLAY)"
trap 'wineserver -k 2>/dev/null || true; stop_display' EXIT
cd "$RUN_DIR"
wine ./vorda.exe &
app=$!
# Wait for the first window to be mapped, then photograph the screen.
shown=0
for _ in $(seq 1 300); do
  if xdotool search --onlyvisible --name 'Vorda' >/dev/null 2>&1; then
    shown=1
    break
  fi
  if ! kill -0 "$app" 2>/dev/null; then break; fi
  sleep 0.1
done
if ((!shown)); then
  rm -f "$RUN_DIR/screenshot.png"
  die "no window of the program appeared within 30 s; no screenshot taken"
fi
sleep 1  # let the first paint finish; this is a demo screenshot, not a test
import -window root "$RUN_DIR/screenshot.png"
say "screenshot of the first window: $RUN_DIR/screenshot.png"
say "nobody can work a virtual display, so the program ends here; start it from a desktop to use it"

#!/usr/bin/env bash
# Takes docs/window.png: the real window, just started, on a virtual X server.
# Usage: scripts/screenshot.sh [path/to/meshmill]   (builds build/release when none is given)
set -euo pipefail
cd "$(dirname "$0")/.."

exe=${1:-}
if [ -z "$exe" ]; then
  cmake --preset release
  cmake --build --preset release --target meshmill
  exe=build/release/ui/meshmill
fi

# A display number that no server holds yet.
display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"

# Wait for the server, then for the window's first paint. The window asks for Arial; without it
# fontconfig substitutes Liberation Sans (fonts-liberation).
for _ in $(seq 1 50); do
  import -window root -crop 1x1+0+0 null: 2>/dev/null && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$exe" &
app_pid=$!
sleep 2
kill -0 "$app_pid" 2>/dev/null || { echo "screenshot: the program did not stay up" >&2; exit 1; }

# Without a window manager there is no frame: the window's client area sits where the program
# puts it, 427 x 362 at (200, 92).
mkdir -p docs
import -window root -crop 427x362+200+92 +repage docs/window.png
chmod 644 docs/window.png
echo "wrote docs/window.png"

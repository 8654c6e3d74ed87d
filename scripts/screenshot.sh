#!/usr/bin/env bash
# Captures the shared widgets under a virtual X server for a look at them.
#   scripts/screenshot.sh [out-dir]      (default: build/screenshots)
# Builds tools/widgetdemo, starts Xvfb on a free display, shows each scene
# and writes one PNG per scene.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT=${1:-$BUILD_DIR/screenshots}
mkdir -p "$OUT"
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target widgetdemo >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

# The demo writes nothing into the user's settings: it runs in a throw-away home.
home=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$home"' EXIT

shoot() {
    local name=$1
    shift
    DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
        "$BUILD_DIR/bin/widgetdemo" --quit-after 4000 "$@" &
    local pid=$!
    sleep 2
    DISPLAY=":$display" import -window root "$OUT/$name.png"
    wait "$pid" || true
    echo "$OUT/$name.png"
}

shoot scene1 --scene 1
shoot scene1-persian --scene 1 --persian
shoot scene1-teal --scene 1 --teal
shoot scene2 --scene 2
shoot scene3 --scene 3

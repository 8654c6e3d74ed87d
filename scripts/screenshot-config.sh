#!/usr/bin/env bash
# Captures the local settings dialog, one PNG per page, under a virtual X server.
#   scripts/screenshot-config.sh [out-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT=${1:-$BUILD_DIR/screenshots}
mkdir -p "$OUT"
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target configdemo >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 900x660x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
home=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

for page in 0 1 2; do
    DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
        "$BUILD_DIR/bin/configdemo" --page "$page" --quit-after 3000 &
    pid=$!
    sleep 2
    DISPLAY=":$display" import -window root "$OUT/config-page$page.png"
    wait "$pid" || true
    echo "$OUT/config-page$page.png"
done

#!/usr/bin/env bash
# Captures a demo program under a virtual X server for a look at it, one PNG per scene.
#
#   scripts/screenshot.sh [--out DIR] [--screen WxH] DEMO [NAME=ARGS ...]
#
# Builds the target DEMO of tools/, starts Xvfb on a free display and runs the
# demo once per scene, each time in a throw-away home, writing DIR/NAME.png
# (DIR defaults to $BUILD_DIR/screenshots, BUILD_DIR to build). A scene
# NAME=ARGS passes ARGS, split at spaces, to the demo; without any, the demo's
# usual scenes are taken:
#
#   widgetdemo    scene1 (--scene 1), scene1-persian (--scene 1 --persian),
#                 scene1-teal (--scene 1 --teal), scene2, scene3 (--scene 2|3)
#   configdemo    config-page0, config-page1, config-page2 (--page 0|1|2), on 900x660
#   accountsdemo  accounts-login, accounts-login-refused, accounts-addsuper,
#                 accounts-addsuper-refused, accounts-lock, accounts-users,
#                 accounts-editor, accounts-log (--scene login|...)
#   devicesdemo   devices-add, devices-add-refused, devices-modify, devices-virtual,
#                 devices-name, devices-password, devices-password-refused, devices-items,
#                 devices-tree-drag, devices-import, devices-devicepage, devices-wizard0,
#                 devices-wizard1, devices-wizard2 (--scene add|...)
#   lansearchdemo lansearch-search, lansearch-network (--scene search|network)
#
# The screen is 1280x800 unless the demo's line says otherwise or --screen is given.
# Example: scripts/screenshot.sh widgetdemo persian2="--scene 2 --persian"
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [--out DIR] [--screen WxH] DEMO [NAME=ARGS ...]" >&2
    exit 2
}

BUILD_DIR=${BUILD_DIR:-build}
out=$BUILD_DIR/screenshots
screen=
while [ $# -gt 0 ]; do
    case $1 in
    --out) out=${2:?}; shift 2 ;;
    --screen) screen=${2:?}; shift 2 ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || usage
demo=$1
shift

usual=()
size=1280x800
case $demo in
widgetdemo)
    usual=("scene1=--scene 1" "scene1-persian=--scene 1 --persian"
        "scene1-teal=--scene 1 --teal" "scene2=--scene 2" "scene3=--scene 3")
    ;;
configdemo)
    usual=("config-page0=--page 0" "config-page1=--page 1" "config-page2=--page 2")
    size=900x660
    ;;
accountsdemo)
    for scene in login login-refused addsuper addsuper-refused lock users editor log; do
        usual+=("accounts-$scene=--scene $scene")
    done
    ;;
devicesdemo)
    for scene in add add-refused modify virtual name password password-refused items tree-drag \
        import devicepage wizard0 wizard1 wizard2; do
        usual+=("devices-$scene=--scene $scene")
    done
    ;;
lansearchdemo)
    usual=("lansearch-search=--scene search" "lansearch-network=--scene network")
    ;;
esac
screen=${screen:-$size}
if [ $# -gt 0 ]; then
    scenes=("$@")
elif [ ${#usual[@]} -gt 0 ]; then
    scenes=("${usual[@]}")
else
    echo "$demo has no usual scenes here: name them as NAME=ARGS" >&2
    exit 2
fi

mkdir -p "$out"
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target "$demo" >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# The demos write nothing into the user's settings: each scene runs in a home of its own.
homes=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$homes"' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

for scene in "${scenes[@]}"; do
    name=${scene%%=*}
    args=()
    [ "$name" = "$scene" ] || read -r -a args <<<"${scene#*=}"
    home=$(mktemp -d -p "$homes")
    DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
        "$BUILD_DIR/bin/$demo" --quit-after 4000 "${args[@]}" &
    pid=$!
    sleep 2
    DISPLAY=":$display" import -window root "$out/$name.png"
    wait "$pid" || true
    echo "$out/$name.png"
done

#!/usr/bin/env bash
# Pictures of the client as a first-time operator sees it: every page of the
# configuration window of the demo DVR, NVR, camera and hybrid recorder, the
# second-family recorder's answer to Remote Configuration, and every client
# page, at the windows' default sizes on a virtual X server.
#
#   scripts/walk-shots.sh [DIR]
#
# Builds tests_scenarios, runs its two page walks (tst_scenario_configwalk,
# tst_scenario_pagewalk) on Xvfb with OCELLUS_WALK_SHOTS set, and writes the
# pictures into DIR (default docs/screenshots) as DEVICE-CATEGORY-PAGE.png
# and client-PAGE.png, in 32 colours to keep them small, and DIR/README.md
# listing them. BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
out=${1:-docs/screenshots}

cmake --build "$BUILD_DIR" --target tests_scenarios devsim >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
shots=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$shots"' EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

for walk in tst_scenario_configwalk tst_scenario_pagewalk; do
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb OCELLUS_WALK_SHOTS="$shots" \
        OCELLUS_SOURCE_DIR="$PWD" OCELLUS_MEDIA_CACHE="$PWD/$BUILD_DIR/media-cache" \
        "$BUILD_DIR/bin/tests_scenarios" "$walk" >"$shots/$walk.log" 2>&1 ||
        { echo "$walk failed: see its log below" >&2; tail -40 "$shots/$walk.log" >&2; exit 1; }
done

mkdir -p "$out"
rm -f "$out"/*.png
{
    echo "# Screenshots"
    echo
    echo "What a first-time operator sees against the demo fleet (\`scripts/run.sh\`),"
    echo "at the windows' default sizes, in the order the walks take them: every page of the"
    echo "configuration window of the demo DVR, NVR, camera and hybrid recorder (named"
    echo "device, category, page), the second-family recorder's answer to Remote"
    echo "Configuration, and every client page. Taken by \`scripts/walk-shots.sh\`, which"
    echo "runs the page walks of tests/scenarios on a virtual X server; run it again"
    echo "after a change to a page."
    echo
} >"$out/README.md"
while IFS=$'\t' read -r name what; do
    case $name in
    demo-dvr-* | demo-nvr-* | demo-camera-1-* | demo-hvr-* | demo-napi-* | client-*) ;;
    *) continue ;;
    esac
    file=${name#demo-}
    file=${file/#camera-1-/camera-}
    convert "$shots/$name" -colors 32 "PNG8:$out/$file"
    echo "- [$file]($file): $what" >>"$out/README.md"
done <"$shots/index.tsv"
du -sh "$out"

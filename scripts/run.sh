#!/usr/bin/env bash
# Installs the dependencies, builds the client and the device emulator,
# starts a small demo fleet on loopback and then the client. The fleet is
# stopped when the client exits. DEVSIM=0 skips the fleet.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display the client aborts deep inside Qt, after a build and the
# fleet's start; say what to do before any of that.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it in a desktop" \
        "session, or for a look without a screen use xvfb-run -a scripts/run.sh" \
        "or QT_QPA_PLATFORM=offscreen scripts/run.sh" >&2
    exit 1
fi

scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# Batched like scripts/test.sh, so that either can follow the other
# without compiling the libraries again.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOCELLUS_UNITY="${OCELLUS_UNITY:-ON}"
cmake --build "$BUILD_DIR" -j "$(nproc)" --target ocellus devsim demoseed

DEVSIM_PID=
CLIENT_PID=
stop_process() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
stop_devsim() {
    stop_process "$DEVSIM_PID"
}
# The client ends first: it may still be talking to the fleet.
trap 'stop_process "$CLIENT_PID"; stop_devsim' EXIT
# Without these a signal ends the shell without its EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

PORTS_FILE=$BUILD_DIR/devsim-demo-ports.json

# Starts the demo fleet; its search port is the library's default so the
# client's LAN search finds it, unless that port is taken.
start_devsim() {
    for search_port in 23456 0; do
        : > "$PORTS_FILE"
        "$BUILD_DIR/bin/devsim" --fleet tools/devsim/demo-fleet.json --quiet \
            --state-dir "$BUILD_DIR/devsim-demo-state" \
            --search-port "$search_port" > "$PORTS_FILE" &
        DEVSIM_PID=$!
        for _ in $(seq 100); do
            [ -s "$PORTS_FILE" ] && break
            kill -0 "$DEVSIM_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$PORTS_FILE" ]; then
            python3 - "$PORTS_FILE" <<'PY'
import json, sys
bound = json.load(open(sys.argv[1]))
print("Demo devices on %s (user admin, password demo1234; LAN search port %d):"
      % (bound["bind"], bound["search"]))
for d in bound["devices"]:
    web = "web %5d" % d["webPort"] if "webPort" in d else "         "
    print("  %-18s %-7s port %5d  %s  %d channels"
          % (d["name"], d.get("profile", d.get("family", "")), d["port"], web, d["channels"]))
PY
            return 0
        fi
        stop_devsim
        DEVSIM_PID=
    done
    echo "devsim did not start; running the client without demo devices" >&2
}

if [ "${DEVSIM:-1}" != 0 ]; then
    start_devsim
    # The fleet goes into the user's database on the first run (a group
    # "Demo"); later runs only move those rows to the ports bound this time.
    if [ -n "$DEVSIM_PID" ]; then
        QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/demoseed" "$PORTS_FILE" demo1234 ||
            echo "run.sh: the demo devices were not put into the database" >&2
    fi
fi

# The client runs in the background so that a signal to this script is
# handled at once (a foreground child would delay the trap until it ends).
"$BUILD_DIR/bin/ocellus" "$@" &
CLIENT_PID=$!
status=0
wait "$CLIENT_PID" || status=$?
CLIENT_PID=
exit "$status"

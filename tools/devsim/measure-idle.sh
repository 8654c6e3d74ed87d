#!/usr/bin/env bash
# Measures the processor time of an idle emulator: 64 recorders with 16
# channels each, no client, for MEASURE_SECONDS seconds (default 30).
# Usage: tools/devsim/measure-idle.sh [build-dir]
set -euo pipefail
BUILD_DIR=${1:-build}
SECONDS_TO_MEASURE=${MEASURE_SECONDS:-30}
fleet=$(mktemp)
out=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -f "$fleet" "$out"' EXIT
cat > "$fleet" <<'JSON'
{"devices": [{"name": "nvr", "profile": "nvr", "channels": 16, "count": 64,
              "users": [{"name": "admin", "password": "idle1234"}]}]}
JSON
"$BUILD_DIR/bin/devsim" --fleet "$fleet" --quiet > "$out" &
pid=$!
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.1; done
[ -s "$out" ] || { echo "devsim did not start" >&2; exit 1; }
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$SECONDS_TO_MEASURE"
t1=$(ticks); s1=$(date +%s.%N)
python3 -c "
used = ($t1 - $t0) / $hz
wall = $s1 - $s0
print('devsim, 64 devices x 16 channels, idle: %.3f s processor in %.1f s = %.2f %% of a core' % (used, wall, 100 * used / wall))
"
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
echo "resident memory: $((rss / 1024)) MiB"

#!/usr/bin/env bash
# Runs the whole test suite RUNS times (default 1) under the load of a slow,
# shared machine, where a test that waits for a duration instead of a state
# fails: twice as many tests at once as the lane has cores, a busy loop on
# each of its cores, and, where the machine lets it, a CPU quota for the
# suite's processes. Busy loops alone leave a fast machine fast enough;
# the quota is what brings a slow one back.
#
#   scripts/stress-tests.sh [--quota PERCENT|none] [--cores LIST] [--loops N]
#       [--loops-in-group] [RUNS] [ctest arguments]
#
# STRESS_CORES (or --cores): the lane's cores, a taskset list; default the
#   cores the script was started on (its CPU affinity, as `taskset -c 6,7
#   scripts/stress-tests.sh` gives it).
# STRESS_QUOTA (or --quota): the suite's CPU time in percent of one core;
#   default one core for every four cores of the lane (100 on four cores).
#   --quota 50 is half a core; "none" runs without a quota.
# STRESS_LOOPS (or --loops): busy loops, one per core of the lane by
#   default, spread over the lane's cores.
# STRESS_LOOPS_IN_GROUP=1 (or --loops-in-group): the busy loops run inside
#   the quota's group, so the suite shares its quota with them, as on a
#   slow machine whose other programs run under the same limit; without it
#   they run beside the group and take only the lane's cores. Half a core
#   with twelve busy loops in it:
#     scripts/stress-tests.sh --quota 50 --loops 12 --loops-in-group 10 -R tst_x
# STRESS_JOBS: tests at once (ctest -j), default twice the lane's cores.
# BUILD_DIR: a build folder to test as it is; unset, the suite is built
#   into "build" first as scripts/test.sh builds it (JOBS jobs).
# STRESS_LOGS: where each run's ctest output goes (default: a new folder
#   under /tmp); the script prints its name.
#
# The quota needs root and a writable cgroup cpu controller (v1 or v2);
# without one the script says so and runs with the loops alone. After each
# run it prints each failure's test, its assertion and place (or the hang
# guard reached: the test's TIMEOUT), the tests that took more than half of
# their TIMEOUT, and a summary line: wall time, quota, the machine's load.
# Exits non-zero when any run had a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cores=${STRESS_CORES:-}
quota=${STRESS_QUOTA:-}
loops=${STRESS_LOOPS:-}
loops_in_group=${STRESS_LOOPS_IN_GROUP:-0}
while [ $# -gt 0 ]; do
    case "$1" in
    --quota) quota=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --loops) loops=$2; shift 2 ;;
    --loops-in-group) loops_in_group=1; shift ;;
    *) break ;;
    esac
done
runs=1
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi

if [ -z "$cores" ]; then
    # The cores this script may run on: a caller held to some cores keeps
    # the suite and its loops on them.
    cores=$(awk '$1 == "Cpus_allowed_list:" {print $2}' /proc/$$/status)
    [ -n "$cores" ] || cores=0-$(($(nproc --all) - 1))
fi
# The lane's cores one by one, from a list such as 0-3,6.
core_list=()
IFS=, read -ra parts <<< "$cores"
for part in "${parts[@]}"; do
    if [[ "$part" == *-* ]]; then
        for ((c = ${part%-*}; c <= ${part#*-}; c++)); do core_list+=("$c"); done
    else
        core_list+=("$part")
    fi
done
ncores=${#core_list[@]}
[ -n "$quota" ] || quota=$((ncores * 25))
[ -n "$loops" ] || loops=$ncores
jobs=${STRESS_JOBS:-$((ncores * 2))}

if [ -z "${BUILD_DIR:-}" ]; then
    # scripts/test.sh's own build; ctest -N then only lists the tests.
    echo "building into build (scripts/test.sh)"
    BUILD_DIR=build scripts/test.sh -N > /dev/null
    BUILD_DIR=build
fi
build=$(cd "$BUILD_DIR" && pwd)
logs=${STRESS_LOGS:-$(mktemp -d /tmp/stress-tests.XXXXXX)}
mkdir -p "$logs"

loop_pids=()
sampler_pid=
ctest_pid=
cgroup=
cleanup() {
    local pid
    for pid in $ctest_pid "${loop_pids[@]}" $sampler_pid; do
        kill "$pid" 2> /dev/null || true
    done
    loop_pids=()
    sampler_pid=
    if [ -n "$cgroup" ] && [ -d "$cgroup" ]; then
        # Whatever of the suite is still in the group (after an interrupt)
        # goes with it.
        for pid in $(cat "$cgroup/cgroup.procs" 2> /dev/null); do
            kill -KILL "$pid" 2> /dev/null || true
        done
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            rmdir "$cgroup" 2> /dev/null && break
            sleep 0.5
        done
        cgroup=
    fi
}
trap cleanup EXIT
# An interrupt or a TERM ends ctest first, then the script.
interrupted=
trap 'interrupted=1' INT TERM

# The quota's group: cgroup v1's cpu hierarchy, or v2's with its cpu
# controller enabled for the groups under the root.
period=100000
quota_us=
if [ "$quota" != none ] && [ "$quota" != 0 ]; then
    quota_us=$((quota * period / 100))
fi
why_no_quota=
if [ -n "$quota_us" ]; then
    v1=$(awk '$3 == "cgroup" && $4 ~ /(^|,)cpu(,|$)/ {print $2; exit}' /proc/mounts)
    v2=$(awk '$3 == "cgroup2" {print $2; exit}' /proc/mounts)
    name=ocellus-stress-$$
    if [ "$(id -u)" != 0 ]; then
        why_no_quota="not root"
    elif [ -n "$v1" ] && mkdir "$v1/$name" 2> /dev/null; then
        cgroup=$v1/$name
        if ! echo "$period" > "$cgroup/cpu.cfs_period_us" ||
            ! echo "$quota_us" > "$cgroup/cpu.cfs_quota_us"; then
            why_no_quota="the cgroup v1 cpu controller took no quota"
        fi
    elif [ -n "$v2" ] && grep -qw cpu "$v2/cgroup.controllers" 2> /dev/null &&
        { grep -qw cpu "$v2/cgroup.subtree_control" ||
            echo +cpu > "$v2/cgroup.subtree_control"; } 2> /dev/null &&
        mkdir "$v2/$name" 2> /dev/null; then
        cgroup=$v2/$name
        if ! echo "$quota_us $period" > "$cgroup/cpu.max"; then
            why_no_quota="the cgroup v2 cpu controller took no quota"
        fi
    else
        why_no_quota="no writable cgroup cpu controller"
    fi
    if [ -n "$why_no_quota" ]; then
        echo "stress-tests: no CPU quota ($why_no_quota): busy loops alone"
        quota_us=
        cleanup
    fi
fi
if [ -n "$quota_us" ]; then
    quota_text="${quota} % of a core"
else
    quota_text=none
fi
loops_text=$loops
if [ "$loops_in_group" = 1 ]; then
    if [ -n "$quota_us" ]; then
        loops_text="$loops (in the quota's group)"
    else
        echo "stress-tests: no quota's group: the busy loops run beside the suite"
        loops_in_group=0
    fi
fi

# How long the group was held back so far, in seconds.
throttled_seconds() {
    [ -n "$cgroup" ] && [ -f "$cgroup/cpu.stat" ] || { echo 0; return; }
    awk '$1 == "throttled_time" {printf "%d", $2 / 1e9}
        $1 == "throttled_usec" {printf "%d", $2 / 1e6}' "$cgroup/cpu.stat"
}

# The tests' TIMEOUT, to name those that came close to it.
(cd "$build" && ctest --show-only=json-v1 "$@") > "$logs/tests.json"

echo "stress-tests: $runs run(s), cores $cores, ctest -j$jobs, busy loops $loops_text," \
    "quota $quota_text; logs in $logs"
failed_runs=0
for ((run = 1; run <= runs; run++)); do
    # An interrupt between two runs (while one was reported) ends here.
    if [ -n "$interrupted" ]; then
        echo "stress-tests: interrupted before run $run"
        exit 130
    fi
    for ((i = 0; i < loops; i++)); do
        (
            [ "$loops_in_group" = 0 ] || echo "$BASHPID" > "$cgroup/cgroup.procs"
            exec taskset -c "${core_list[i % ncores]}" bash -c 'while :; do :; done'
        ) &
        loop_pids+=($!)
    done
    # The machine's one-minute load every five seconds.
    cut -d' ' -f1 /proc/loadavg > "$logs/load-$run.txt"
    python3 -u -c 'import time
while True:
    time.sleep(5); print(open("/proc/loadavg").read().split()[0])' >> "$logs/load-$run.txt" &
    sampler_pid=$!
    log=$logs/run-$run.log
    throttled_before=$(throttled_seconds)
    start=$(date +%s)
    (
        [ -z "$cgroup" ] || echo "$BASHPID" > "$cgroup/cgroup.procs"
        cd "$build"
        exec taskset -c "$cores" env QT_QPA_PLATFORM=offscreen \
            ctest --output-on-failure -j "$jobs" "$@"
    ) > "$log" 2>&1 &
    ctest_pid=$!
    status=0
    wait "$ctest_pid" || status=$?
    if [ -n "$interrupted" ]; then
        # ctest ends its tests on an interrupt; one that ignores it (started
        # with interrupts ignored) is ended after half a minute.
        kill -INT "$ctest_pid" 2> /dev/null || true
        for _ in $(seq 60); do
            kill -0 "$ctest_pid" 2> /dev/null || break
            sleep 0.5
        done
        kill -TERM "$ctest_pid" 2> /dev/null || true
        wait "$ctest_pid" 2> /dev/null || true
        ctest_pid=
        echo "stress-tests: interrupted in run $run; its output: $log"
        exit 130
    fi
    ctest_pid=
    wall=$(($(date +%s) - start))
    throttled=
    [ -z "$cgroup" ] || throttled=$(($(throttled_seconds) - throttled_before))
    for pid in "${loop_pids[@]}" $sampler_pid; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    loop_pids=()
    sampler_pid=
    [ "$status" = 0 ] || failed_runs=$((failed_runs + 1))
    python3 "$root/scripts/stress-report.py" --run "$run/$runs" --log "$log" \
        --tests "$logs/tests.json" --load "$logs/load-$run.txt" --wall "$wall" \
        --status "$status" --quota "$quota_text" --throttled "${throttled:-}" \
        --cores "$cores" --jobs "$jobs" --loops "$loops_text"
done
echo "stress-tests: $((runs - failed_runs)) of $runs run(s) green (quota $quota_text, cores $cores)"
[ "$failed_runs" = 0 ]

#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
# Extra arguments go to ctest (for example: scripts/test.sh -L data).
# JOBS (default: every core) builds; CTEST_JOBS (default: three times JOBS)
# tests.
# ALONGSIDE="command" runs the command, at a lower priority, while the tests
# run (they mostly wait for devices and timers, leaving cores free); its
# output follows the tests' and its failure fails the script.
#
# scripts/test.sh --sanitize [ctest arguments] (or OCELLUS_SANITIZE=1) builds
# with the address and undefined-behaviour sanitizers (OCELLUS_SANITIZERS
# names others) into their own folder (build-sanitize unless BUILD_DIR says
# otherwise, the folder scripts/sanitize-scenarios.sh builds in) and runs
# the suite there: any report ends the test that caused it, with a stack
# trace. Leaks are not looked for.
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=${OCELLUS_SANITIZE:-0}
if [ "${1:-}" = "--sanitize" ]; then
    SANITIZE=1
    shift
fi

scripts/install-deps.sh
# The include rules between folders hold before anything is built.
python3 scripts/check-layers.py
# Debug lines stay off until the logging rules ask for them.
python3 scripts/check-logging.py
JOBS=${JOBS:-$(nproc)}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

EXTRA=()
if [ "$SANITIZE" != 0 ]; then
    BUILD_DIR=${BUILD_DIR:-build-sanitize}
    # The compiler of scripts/sanitize-scenarios.sh, which shares the folder.
    export CC=${CC:-clang} CXX=${CXX:-clang++}
    SANITIZERS=${OCELLUS_SANITIZERS:-address,undefined}
    SANITIZE_FLAGS="-fsanitize=$SANITIZERS -fno-sanitize-recover=all -fno-omit-frame-pointer"
    EXTRA=(-DCMAKE_C_FLAGS="$SANITIZE_FLAGS" -DCMAKE_CXX_FLAGS="$SANITIZE_FLAGS"
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$SANITIZERS"
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$SANITIZERS")
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}
fi
BUILD_DIR=${BUILD_DIR:-build}

# A whole build compiles the client libraries in batches (OCELLUS_UNITY=OFF
# compiles every source alone, as a developer's edit-and-build loop wants).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOCELLUS_BUILD_TESTS=ON \
    -DOCELLUS_WERROR="${OCELLUS_WERROR:-OFF}" -DOCELLUS_UNITY="${OCELLUS_UNITY:-ON}" "${EXTRA[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"
root=$PWD
cd "$BUILD_DIR"
# Most of a test's time is spent waiting for emulated devices, sockets and
# timers, so three times as many tests as cores run at once (on two cores,
# twice as many left the cores idle half of the time); every test passes
# that way under load as well.
alongside_pid=
if [ -n "${ALONGSIDE:-}" ]; then
    alongside_log=$(mktemp)
    (cd "$root" && export BUILD_DIR && exec nice -n 10 bash -c "$ALONGSIDE") > "$alongside_log" 2>&1 &
    alongside_pid=$!
fi
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${CTEST_JOBS:-$((JOBS * 3))}" "$@" || status=$?
if [ -n "$alongside_pid" ]; then
    alongside_status=0
    wait "$alongside_pid" || alongside_status=$?
    echo "--- $ALONGSIDE (beside the tests) ---"
    cat "$alongside_log"
    rm -f "$alongside_log"
    if [ "$alongside_status" != 0 ]; then
        echo "$ALONGSIDE failed ($alongside_status)" >&2
        [ "$status" != 0 ] || status=$alongside_status
    fi
fi
exit "$status"

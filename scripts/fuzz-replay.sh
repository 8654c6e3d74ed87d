#!/usr/bin/env bash
# Builds the fuzz targets with clang and the address and undefined-behaviour
# sanitizers, then replays their committed corpora once. CI (.ci/run) runs
# it beside the tests, which mostly wait, so the sanitizer build cannot rot;
# a failure here fails the run as a failed test does.
# When the test build (BUILD_DIR, default build) of this tree is there, the
# client libraries are linked from it instead of being compiled again with
# clang; only the platform libraries and the targets carry the sanitizers.
#
# FUZZ_SECONDS=N (0 by default: replay only) then fuzzes every target for N
# seconds each, one after the other. New inputs a target finds go into its
# corpus folder beside the committed ones (commit them to keep them); a
# crash or sanitizer report fails the script and its input is left in
# $FUZZ_BUILD_DIR/fuzz-artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
CLIENT_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-0}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

client_from=
if [ -f "$CLIENT_DIR/CMakeCache.txt" ] &&
    grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$CLIENT_DIR/CMakeCache.txt"; then
    # Its archives must match the sources: bring it up to date first.
    cmake --build "$CLIENT_DIR" -j "$JOBS"
    client_from=$(cd "$CLIENT_DIR" && pwd)
fi

# The libraries it compiles go in batches, as in the test build
# (OCELLUS_UNITY=OFF compiles every source alone): on two cores about a
# third less processor time.
fuzz_build() {
    CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOCELLUS_FUZZ=ON -DOCELLUS_UNITY="${OCELLUS_UNITY:-ON}" "$@" &&
        cmake --build "$FUZZ_DIR" -j "$JOBS" --target ocellus_fuzzers
}
if ! fuzz_build -DOCELLUS_FUZZ_CLIENT_FROM="$client_from"; then
    [ -n "$client_from" ] || exit 1
    # The replay matters more than the saving: compile the client as well.
    echo "fuzz-replay.sh: linking the test build's client failed; compiling it with clang" >&2
    fuzz_build -DOCELLUS_FUZZ_CLIENT_FROM=
fi
ctest --test-dir "$FUZZ_DIR" -L fuzz --output-on-failure -j "$JOBS"

if [ "$FUZZ_SECONDS" -gt 0 ]; then
    python3 scripts/fuzz-timed.py "$FUZZ_DIR" "$FUZZ_SECONDS"
fi

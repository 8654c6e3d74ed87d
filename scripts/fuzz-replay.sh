#!/usr/bin/env bash
# Builds the fuzz targets with clang and the address and undefined-behaviour
# sanitizers, then replays their committed corpora once. CI runs it after
# the tests so the sanitizer build cannot rot.
#
# FUZZ_SECONDS=N (0 by default: replay only) then fuzzes every target for N
# seconds each, one after the other. New inputs a target finds go into its
# corpus folder beside the committed ones (commit them to keep them); a
# crash or sanitizer report fails the script and its input is left in
# $FUZZ_BUILD_DIR/fuzz-artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-0}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOCELLUS_FUZZ=ON
cmake --build "$BUILD_DIR" -j "$JOBS" --target ocellus_fuzzers
ctest --test-dir "$BUILD_DIR" -L fuzz --output-on-failure -j "$JOBS"

if [ "$FUZZ_SECONDS" -gt 0 ]; then
    python3 scripts/fuzz-timed.py "$BUILD_DIR" "$FUZZ_SECONDS"
fi

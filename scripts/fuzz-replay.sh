#!/usr/bin/env bash
# Builds the fuzz targets with clang and the address and undefined-behaviour
# sanitizers, then replays their committed corpora once (no fuzzing).
# CI runs it after the tests so the sanitizer build cannot rot.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOCELLUS_FUZZ=ON
cmake --build "$BUILD_DIR" -j "$JOBS" --target ocellus_fuzzers
ctest --test-dir "$BUILD_DIR" -L fuzz --output-on-failure -j "$JOBS"

#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
# Extra arguments go to ctest (for example: scripts/test.sh -L data).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The include rules between folders hold before anything is built.
python3 scripts/check-layers.py
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOCELLUS_BUILD_TESTS=ON \
    -DOCELLUS_WERROR="${OCELLUS_WERROR:-OFF}"
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" "$@"

#!/usr/bin/env bash
# Builds the composed client's scenarios with the address and undefined-
# behaviour sanitizers into their own folder and runs a few of them: the
# client starts through main's composition, restores a saved live view,
# records, plays back and opens device pages, beside devsim (built the same
# way). Any sanitizer report, in the tests or in any program they start,
# fails the script and is printed.
#
# Only what the chosen scenarios need is built. SANITIZE_BUILD_DIR (default
# build-sanitize), OCELLUS_SANITIZERS (default address,undefined), JOBS (the
# build), SANITIZE_CTEST_JOBS (default 2: sixteen live windows decoding
# under the sanitizers are slow enough) and SANITIZE_TESTS (a ctest regular
# expression) change what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
JOBS=${JOBS:-$(nproc)}
SANITIZERS=${OCELLUS_SANITIZERS:-address,undefined}
TESTS=${SANITIZE_TESTS:-^tst_scenario_(liveview|localrecord|remoteplayback|remoteconfig)(:|$)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

FLAGS="-fsanitize=$SANITIZERS -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOCELLUS_BUILD_TESTS=ON \
    -DOCELLUS_WERROR="${OCELLUS_WERROR:-OFF}" -DOCELLUS_UNITY="${OCELLUS_UNITY:-ON}" \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$SANITIZERS" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$SANITIZERS" > /dev/null
cmake --build "$DIR" -j "$JOBS" --target tests_scenarios devsim demoseed

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Reports go to files, one per process, so that a child's report is seen
# even where its test only notices the child's end. Leaks are not looked
# for: the libraries below Qt keep their caches until the process ends.
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:log_path=$reports/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan
status=0
(cd "$DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${SANITIZE_CTEST_JOBS:-2}" \
    -R "$TESTS") ||
    status=$?
if compgen -G "$reports/*" > /dev/null; then
    for report in "$reports"/*; do
        echo "--- sanitizer report $(basename "$report") ---"
        cat "$report"
    done
    echo "sanitize-scenarios.sh: sanitizer reports above" >&2
    [ "$status" != 0 ] || status=1
fi
exit "$status"

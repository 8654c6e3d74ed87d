#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests, the emulator and the
# demo need. Safe to run again: packages already present are left alone.
set -euo pipefail

PKGS=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git
    clang libclang-rt-14-dev lld
    # Qt 6
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-multimedia-dev
    qt6-httpserver-dev qt6-websockets-dev libgl-dev libvulkan-dev libxkbcommon-dev
    # video
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
    libx264-dev ffmpeg libyuv-dev libdeflate-dev
    # other libraries
    libjsoncpp-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev sqlite3
    # tests, benchmarks, screenshots
    libbenchmark-dev python3 python3-pyftpdlib xvfb xauth x11-apps imagemagick
    fonts-dejavu-core
)

# One question for every package: a process per package took a minute on a
# busy machine before anything was built or started.
declare -A installed=()
while read -r name want ok state; do
    [ "$want $ok $state" != "install ok installed" ] || installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PKGS[@]}" 2>/dev/null)
missing=()
for p in "${PKGS[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    # A Debian installed with a root password has no sudo; without this the
    # first apt-get line fails with a bare "sudo: command not found".
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps.sh: ${#missing[@]} Debian package(s) missing and sudo is not" \
            "installed to add them: run it as root (su -c scripts/install-deps.sh)," \
            "or install sudo" >&2
        exit 1
    fi
    SUDO=(sudo)
fi
# sudo drops the environment; env hands the setting through either way.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"

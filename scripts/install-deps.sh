#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Without root it prints the exact command to run and stops.
set -euo pipefail

packages=(
    cmake make g++ pkg-config
    qt6-base-dev
    qt6-tools-dev qt6-l10n-tools
    fonts-liberation
    libgtest-dev libgmock-dev
    libbenchmark-dev
    clang libclang-rt-14-dev
    libdbd-xbase-perl
    time
    poppler-utils
    xvfb x11-utils xauth
    desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo apt-get update
        sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
        exit 0
    fi
    echo "Missing build packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
    exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive "${cmd[@]}"

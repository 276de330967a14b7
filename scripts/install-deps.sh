#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Without root it prints the exact command to run and stops. With --qt-source it also installs what
# building Qt for Windows from Debian's source package needs (scripts/qt-mingw-kit.sh asks for it).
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
    util-linux  # setpriv: tests run the tool as a user without rights to the log
    poppler-utils
    xvfb x11-utils xauth
    desktop-file-utils
)

# The Windows build and its test run: the mingw-w64 cross compiler, googletest's sources (built for
# Windows beside our tests), wine to run the Windows programs, Xvfb and xwd with netpbm for the
# screenshot of the Windows window (locales for its Norwegian regional settings), python3 for the program icon, zip for the portable folder.
packages+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    googletest
    wine64 wine fonts-wine
    x11-apps netpbm locales
    python3 zip xz-utils
)
if [[ ${1:-} == --qt-source ]]; then
    packages+=(ninja-build patch dpkg-dev)
fi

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

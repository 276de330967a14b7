#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those that are missing:
#   install-deps.sh run       building and starting the program (make run, make install)
#   install-deps.sh test      the tests and the fuzzers of the Linux build (make test, make fuzz)
#   install-deps.sh windows   the Windows cross build, its tests under wine and its zip
#   install-deps.sh bench     the benchmarks (make bench)
# Several groups may be named; every group takes in run's packages. Without root (and without a
# sudo that asks for nothing) it prints the exact command to run and stops with status 1. With
# --qt-source it also installs what building Qt for Windows from Debian's source package needs
# (scripts/qt-mingw-kit.sh asks for it).
set -euo pipefail

# The compiler, CMake, Qt 6, Qt's lrelease for our Bokmål translation of Qt's own texts, and a
# face of Arial's widths for the window's layout.
run=(cmake make g++ pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools fonts-liberation)
# GoogleTest; clang with its runtime for the libFuzzer targets; Perl's XBase modules, an
# independent reader of our indexes; setpriv, to run the tool as a user without rights to the log;
# pdftotext for the PDF report; an X server without a screen for the title bar; the menu entry's
# validator.
test=(libgtest-dev libgmock-dev clang libclang-rt-14-dev libdbd-xbase-perl util-linux
      poppler-utils xvfb x11-utils xauth desktop-file-utils)
# The mingw-w64 cross compiler, googletest's sources (built for Windows beside our tests), wine to
# run the Windows programs, Xvfb and xwd with netpbm for the screenshot of the Windows window
# (locales for its Norwegian regional settings), python3 for the program icon, zip for the
# portable folder, xz for the Qt kit.
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest
         wine64 wine fonts-wine xvfb x11-apps netpbm locales python3 zip xz-utils)
# Google Benchmark, and GNU time for the memory figure.
bench=(libbenchmark-dev time)
qt_source=(ninja-build patch dpkg-dev)

packages=("${run[@]}")
(($# > 0)) || set -- run
for group in "$@"; do
    case $group in
        run) ;;
        test) packages+=("${test[@]}") ;;
        windows) packages+=("${windows[@]}") ;;
        bench) packages+=("${bench[@]}") ;;
        --qt-source) packages+=("${windows[@]}" "${qt_source[@]}") ;;
        *) echo "install-deps.sh: unknown group $group (run, test, windows, bench)" >&2; exit 2 ;;
    esac
done

# One look at every package at once; a package dpkg has never heard of is missing too.
declare -A installed=()
while read -r status name; do
    [[ $status == installed ]] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
declare -A seen=()
missing=()
for p in "${packages[@]}"; do
    [[ -n ${installed[$p]:-} || -n ${seen[$p]:-} ]] || missing+=("$p")
    seen[$p]=1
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

#!/usr/bin/env bash
# Provides Qt 6.4.2 (qtbase) built for x86_64-w64-mingw32 in a cache folder outside the build trees
# and prints its prefix on stdout. The prefix holds bin/qt-cmake and the compiler toolchain file
# mingw64.cmake; a cross build configures with
#   PREFIX/bin/qt-cmake -S . -B DIR -DQT_CHAINLOAD_TOOLCHAIN_FILE=PREFIX/mingw64.cmake
#
# The kit is taken from ../shared/toolchains/qt-6.4.2-mingw64.tar.xz beside the clone when it is
# there and matches its .sha256 file. Without it, qtbase is built from Debian's own qt6-base source
# package with Debian's security patches (25-40 minutes on two cores, about 5 on sixteen).
# The kit pairs only with Debian's host Qt tools (moc, rcc, uic) at the same version.
#
# Cache: $TAVRIN_CACHE, else $XDG_CACHE_HOME/tavrin, else ~/.cache/tavrin. Several builds may ask at
# once: one of them makes the kit, the others wait for it.
set -euo pipefail

qt_version=6.4.2
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${TAVRIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin}
kit=$cache/qt-$qt_version-mingw64
prefix=$kit/qt-mingw
shared_kit=$root/../shared/toolchains/qt-$qt_version-mingw64.tar.xz

say() { echo "qt-mingw-kit: $*" >&2; }

host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
case $host_qt in
    $qt_version+*) ;;
    *) say "the host Qt (qt6-base-dev) is '${host_qt:-not installed}', the kit needs $qt_version"
       exit 1 ;;
esac

mkdir -p "$kit"
exec 9>"$kit/.lock"
flock 9

if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

# Everything is made in a fresh folder beside the kit and moved into place only when whole, so an
# interrupted run leaves nothing that looks like a kit.
work=$(mktemp -d "$kit/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

unpack_shared_kit() {
    [[ -f $shared_kit && -f $shared_kit.sha256 ]] || return 1
    local want have
    want=$(awk '{ print $1; exit }' "$shared_kit.sha256")
    have=$(sha256sum "$shared_kit" | awk '{ print $1 }')
    if [[ $want != "$have" ]]; then
        say "$shared_kit does not match its checksum; building Qt from source instead"
        return 1
    fi
    say "unpacking $shared_kit"
    tar -xJf "$shared_kit" -C "$work"
    [[ -x $work/qt-mingw/bin/qt-cmake && -f $work/qt-mingw/mingw64.cmake ]]
}

write_toolchain_file() {
    cat >"$1" <<'EOF'
# x86_64-w64-mingw32 (posix threads) from Debian's g++-mingw-w64-x86-64-posix
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_AR           /usr/bin/x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB       /usr/bin/x86_64-w64-mingw32-ranlib)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Debian's source list with Types: deb-src, so that apt-get source finds qt6-base.
enable_deb_src() {
    if apt-get source --print-uris qt6-base >/dev/null 2>&1; then
        return 0
    fi
    local list=/etc/apt/sources.list.d/tavrin-deb-src.sources
    if [[ $(id -u) -ne 0 ]]; then
        say "apt has no deb-src entries; as root, add a Types: deb-src copy of"
        say "/etc/apt/sources.list.d/debian.sources as $list and run apt-get update"
        exit 1
    fi
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    apt-get update
}

build_from_source() {
    say "building Qt $qt_version for mingw from Debian's qt6-base source package"
    "$root/scripts/install-deps.sh" --qt-source
    enable_deb_src
    local src=$work/src
    mkdir -p "$src"
    (cd "$src" && apt-get source --download-only qt6-base)
    local orig debian
    orig=$(ls "$src"/qt6-base_"$qt_version"+dfsg.orig.tar.xz)
    debian=$(ls "$src"/qt6-base_"$qt_version"+dfsg-*.debian.tar.xz)
    mkdir -p "$src/qtbase"
    tar -xJf "$orig" -C "$src/qtbase" --strip-components=1
    tar -xJf "$debian" -C "$src/qtbase"

    # Debian's security patches and its fix for the build path embedded in the installed CMake
    # files, in the order of Debian's series file.
    local patch
    while read -r patch _; do
        case $patch in
            cve-2023-*.diff | cve-2023-*.patch | build_path_embedded_qtbuildinternalsextra_cmake.patch)
                say "patch $patch"
                patch -d "$src/qtbase" -p1 --forward --quiet <"$src/qtbase/debian/patches/$patch" ;;
        esac
    done <"$src/qtbase/debian/patches/series"

    local toolchain=$work/mingw64.cmake
    write_toolchain_file "$toolchain"
    local install=$work/qt-mingw
    mkdir -p "$work/build"
    # Two traps: Debian's source drops the wintab headers, so tablet events must be off; direct2d
    # must stay on, since Qt 6.4 builds its DirectWrite font code only with it.
    (cd "$work/build" && "$src/qtbase/configure" -prefix "$install" -release -shared \
        -xplatform win32-g++ -qt-host-path /usr \
        -nomake examples -nomake tests -no-dbus -no-opengl -no-icu -no-zstd -qt-zlib -qt-libpng \
        -no-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-doubleconversion -no-feature-sql \
        -no-feature-network -no-feature-concurrent -no-feature-xml -no-feature-printsupport \
        -no-feature-tabletevent -no-feature-direct2d1_1 -no-feature-vulkan \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    cmake --build "$work/build" --parallel "$(nproc)"
    cmake --install "$work/build"
    cp "$toolchain" "$install/mingw64.cmake"
}

unpack_shared_kit || build_from_source

touch "$work/qt-mingw/.complete"
rm -rf "$prefix"
mv "$work/qt-mingw" "$prefix"
say "Qt $qt_version for mingw is in $prefix"
echo "$prefix"

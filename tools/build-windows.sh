#!/usr/bin/env bash
# Cross-builds glut-alap for 64-bit Windows on Debian, with MinGW-w64:
#   BUILD_DIR/glut-alap.exe                                one self-contained program
#   BUILD_DIR/glut-alap-VERSION-windows-x86_64.zip         it, with a short README
# freeglut for Windows is built first, statically, from Debian's own source
# package of the version the Linux build uses. Everything fetched and built
# stays in BUILD_DIR/freeglut/, and a second run reuses it.
#   tools/build-windows.sh BUILD_DIR [CMAKE OPTIONS...]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "$1")
shift
toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
freeglut=$build/freeglut
jobs=$(nproc)

version=$(dpkg-query -W -f='${Version}' freeglut3-dev)
if [ ! -f "$freeglut/install/lib/libglut.a" ] || [ "$(cat "$freeglut/version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$freeglut"
    mkdir -p "$freeglut/apt/sources.list.d" "$freeglut/apt/lists/partial" "$freeglut/source"

    # A private apt set-up in the build folder: the machine's own Debian
    # entries, as source entries. The system's apt configuration is not touched.
    : >"$freeglut/apt/sources.list"
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] && sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$list" >>"$freeglut/apt/sources.list"
    done
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] && grep -q -i debian "$sources" &&
            sed 's/^Types:.*/Types: deb-src/' "$sources" >"$freeglut/apt/sources.list.d/$(basename "$sources")"
    done
    apt_private=(-q -o Dir::Etc::SourceList="$freeglut/apt/sources.list"
        -o Dir::Etc::SourceParts="$freeglut/apt/sources.list.d" -o Dir::State::Lists="$freeglut/apt/lists"
        -o Dir::Cache="$freeglut/apt/cache" -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1)
    echo "build-windows: fetching freeglut $version's source"
    apt-get "${apt_private[@]}" update >/dev/null
    (cd "$freeglut/source" && apt-get "${apt_private[@]}" source "freeglut=$version" >/dev/null)
    rm -rf "$freeglut/apt"

    # Static, demos off; FREEGLUT_REPLACE_GLUT installs GL/glut.h and the
    # library under GLUT's own name, as FindGLUT and the program expect.
    # Optimised as Debian builds its own freeglut package: -O2. <windows.h>
    # is precompiled for it, which halves the time and changes nothing in
    # the library (cmake/freeglut-windows-pch.cmake).
    echo "build-windows: building freeglut for Windows"
    cmake -S "$(ls -d "$freeglut"/source/freeglut-*/)" -B "$freeglut/build" --toolchain "$toolchain" \
        -DCMAKE_PROJECT_INCLUDE="$source_dir/cmake/freeglut-windows-pch.cmake" \
        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$freeglut/install" \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON \
        -DFREEGLUT_BUILD_DEMOS=OFF >/dev/null
    cmake --build "$freeglut/build" -j "$jobs" >/dev/null
    cmake --install "$freeglut/build" >/dev/null
    echo "$version" >"$freeglut/version"
fi

echo "build-windows: building glut-alap.exe"
cmake -S "$source_dir" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$freeglut/install" -DGLUT_ALAP_TESTS=OFF "$@" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack >/dev/null)
echo "build-windows: $build/glut-alap.exe"
echo "build-windows: $(ls "$build"/glut-alap-*-windows-x86_64.zip)"

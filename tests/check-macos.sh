#!/usr/bin/env bash
# macOS, played on this Linux machine: no Mac and no macOS SDK can be had
# here, so what a Mac would do is played in two ways.
#  1. The Makefile and the package step, under a PATH of stand-ins that
#     makes this a Mac: uname says Darwin, sysctl gives the core count,
#     and there is no nproc, no dpkg-query and no DISPLAY.
#  2. The build: CMake configured as for Darwin (tests/macos/darwin-played.cmake),
#     with stand-in GLUT and OpenGL frameworks whose headers refuse to compile
#     without GL_SILENCE_DEPRECATION, and the program's sources compiled
#     with Clang, warnings as errors. Nothing is linked: there is no Mach-O
#     linker here, so the link line is read instead.
#   tests/check-macos.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check-lib.sh"

rm -rf "$work"
mkdir -p "$work"

# ---- 1. make and the package step ----------------------------------------
# A Mac's PATH: make, bash and the stand-ins below; TOOLS names what else is there.
mac_path() {
    local dir=$work/path-$1
    shift
    mkdir -p "$dir"
    link_tools "$dir" make bash
    stub "$dir/uname" 'echo Darwin'
    stub "$dir/sysctl" '[ "$*" = "-n hw.ncpu" ] && echo 8'
    for tool in "$@"; do stub "$dir/$tool" 'exit 0'; done
    echo "$dir"
}
in_mac() { local path=$1; shift; env -i HOME="$work" PATH="$path" "$@" 2>&1; }

mac=$(mac_path tools cmake c++)
output=$(in_mac "$mac" make -C "$source_dir" --no-print-directory -n run BUILD_DIR="$work/build")
grep -q -x -- "$work/build/glut-alap" <<<"$output" && ok "make run starts the program directly" ||
    fail "make run: expected the line $work/build/glut-alap; observed:"$'\n'"$output"
grep -q -i -E 'xvfb|virtual display|screenshot' <<<"$output" &&
    fail "make run: expected no virtual display on a Mac; observed:"$'\n'"$output" ||
    ok "make run asks for no virtual display"
grep -q -E -- "cmake --build $work/build -j 8 " <<<"$output" && ok "make builds with sysctl's 8 jobs" ||
    fail "make: expected 'cmake --build ... -j 8'; observed:"$'\n'"$output"

output=$(in_mac "$mac" make -C "$source_dir" --no-print-directory test)
status=$?
[ "$status" -ne 0 ] && grep -q "make test runs on Linux only" <<<"$output" &&
    ok "make test stops with a message: $(head -n 1 <<<"$output")" ||
    fail "make test on a Mac: expected a non-zero status and the Linux-only message; observed $status: $output"

# The package step: status | what is missing | expected in the output.
package_step() {
    local name=$1 status=$2 expected=$3
    shift 3
    local output observed
    output=$(in_mac "$(mac_path "$name" "$@")" bash "$source_dir/tools/ensure-packages.sh" \
        cmake g++ make freeglut3-dev libgl-dev xvfb)
    observed=$?
    if [ "$observed" -ne "$status" ] || ! grep -q -F -- "$expected" <<<"$output"; then
        fail "package step, $name: expected status $status and \"$expected\"; observed $observed: $output"
    elif grep -q -i 'apt-get\|dpkg\|Debian' <<<"$output"; then
        fail "package step, $name: expected no Debian advice on a Mac; observed: $output"
    else
        ok "package step, $name: $(tail -n 1 <<<"$output")"
    fi
}
package_step "tools present" 0 "macOS: no package step" cmake c++
package_step "no cmake" 1 "Missing: cmake; install it with: brew install cmake" c++
package_step "no compiler" 1 "Missing: c++; install it with: xcode-select --install" cmake

# ---- 2. the build ------------------------------------------------------------
# A Homebrew-like prefix with an X11 freeglut in it must not be taken for the
# system's GLUT.
brew=$work/homebrew
mkdir -p "$brew/include/GL" "$brew/lib"
echo '#error "Homebrew freeglut header used"' >"$brew/include/GL/glut.h"
touch "$brew/lib/libglut.dylib" "$brew/lib/libglut.a"

build=$work/cmake
# GoogleTest as Homebrew's googletest would give it: this machine's, found by
# its CMake package.
gtest_dir=$(dirname "$(find /usr/lib /usr/local/lib -name GTestConfig.cmake 2>/dev/null | head -n 1)")
if ! cmake -S "$source_dir" -B "$build" --toolchain "$here/macos/darwin-played.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLUT_ALAP_WERROR=ON -DCMAKE_PREFIX_PATH="$brew" \
    -DGTest_DIR="$gtest_dir" >"$work/configure.log" 2>&1; then
    fail "cmake configure as Darwin:"$'\n'"$(tail -n 20 "$work/configure.log")"
    exit 1
fi
ok "cmake configures as Darwin"
glut=$(sed -n 's/^GLUT_ALAP_GLUT_FRAMEWORK:FILEPATH=//p' "$build/CMakeCache.txt")
[ "$glut" = "$here/macos/Frameworks/GLUT.framework" ] && ok "GLUT is the system framework, not Homebrew's" ||
    fail "GLUT: expected $here/macos/Frameworks/GLUT.framework, observed ${glut:-nothing}"

# Every source of the program, main included, as a Mac compiles it.
if cmake --build "$build" --target glut_alap_core >"$work/build.log" 2>&1 &&
    make -C "$build" src/app/main.o >>"$work/build.log" 2>&1; then
    ok "the program's sources compile, warnings as errors"
else
    fail "compile as Darwin:"$'\n'"$(grep -E 'error|warning' "$work/build.log" | head -n 10)"
fi
# The unit tests, as CI's macOS job builds them: every source of the tests,
# the recording fake and the start-up probe (the program's main() with the
# fake) compiled as a Mac compiles them.
grep -q '^GLUT_ALAP_TESTS:BOOL=ON' "$build/CMakeCache.txt" && ok "the unit tests are built where GoogleTest is found" ||
    fail "GLUT_ALAP_TESTS: expected ON with GoogleTest at $gtest_dir"
objects=$(make -C "$build/tests" help | sed -n 's/^\.\.\. \(.*\.o\)$/\1/p')
unbuilt=""
for object in $objects; do
    make -C "$build/tests" "$object" >>"$work/build.log" 2>&1 || unbuilt+=" $object"
done
if [ -z "$objects" ]; then
    fail "no unit test sources to compile in $build/tests"
elif [ -n "$unbuilt" ]; then
    fail "unit tests, compiled as Darwin:$unbuilt"$'\n'"$(grep -E 'error' "$work/build.log" | head -n 10)"
else
    ok "the unit tests' $(wc -w <<<"$objects") sources compile, warnings as errors"
fi
commands=$(cat "$build/compile_commands.json")
grep -q -- '-DGL_SILENCE_DEPRECATION' <<<"$commands" && ok "GL_SILENCE_DEPRECATION is defined" ||
    fail "expected -DGL_SILENCE_DEPRECATION in the compile commands"

link=$(cat "$build/CMakeFiles/glut-alap.dir/link.txt")
grep -q -- '-framework -Xlinker GLUT' <<<"$link" && grep -q 'OpenGL.framework' <<<"$link" &&
    ok "links the GLUT and OpenGL frameworks" || fail "link line: expected the GLUT and OpenGL frameworks: $link"
grep -q -E -- '-z,relro|-z,now|-pie( |$)' <<<"$link" && fail "link line: ELF options on Mach-O: $link" ||
    ok "no ELF linker options"
plist=$build/Info.plist
grep -q -- "-sectcreate -Xlinker __TEXT -Xlinker __info_plist -Xlinker $plist" <<<"$link" &&
    ok "Info.plist embedded as __TEXT,__info_plist" || fail "link line: expected $plist in __TEXT,__info_plist: $link"
grep -A1 '<key>NSHighResolutionCapable</key>' "$plist" | grep -q '<false/>' &&
    ok "Info.plist: NSHighResolutionCapable false" || fail "Info.plist: expected NSHighResolutionCapable false"

hits=$(grep -r -n '__APPLE__' "$source_dir/src")
[ -z "$hits" ] && ok "no __APPLE__ under src/" || fail "src/ tests __APPLE__: $hits"

[ "$failures" -eq 0 ]

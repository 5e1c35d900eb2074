#!/usr/bin/env bash
# The whole build a second time with Clang, warnings as errors: each
# compiler warns about things the other lets pass (Clang's -Wconversion,
# for one, includes sign changes). The program and its unit tests are
# built and the unit tests run; every other translation unit of every
# target (the end-to-end tests, the docs tools, the benchmark, the
# exercises' and the steps' checks) goes through Clang's front end only
# (-fsyntax-only), which gives every warning a full build would, without
# the code generation. No end-to-end run.
#   tests/check-clang.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(realpath "$1")
build=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)

clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
    echo "FAIL  clang++ is not installed (Debian: apt-get install clang)"
    exit 1
fi
echo "      $("$clang" --version | head -n 1)"

cmake -S "$source_dir" -B "$build" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Release \
    -DGLUT_ALAP_WERROR=ON -DGLUT_ALAP_TESTS=ON >/dev/null
cmake --build "$build" --target glut-alap unit_tests -j "$(nproc)"
"$build/tests/unit_tests" --gtest_brief=1

cmake -DBUILD_DIR="$build" -DOUT="$build/syntax-commands" -P "$here/clang-syntax-commands.cmake"
echo "      every other translation unit, $(wc -l <"$build/syntax-commands") of them, through Clang's front end"
if ! xargs -P "$(nproc)" -d '\n' -n 1 sh -c <"$build/syntax-commands" >"$build/syntax.log" 2>&1; then
    grep -E 'error|warning' "$build/syntax.log" | head -n 40
    echo "FAIL  Clang found the above (all of it: $build/syntax.log)"
    exit 1
fi
echo "ok    no warning from Clang in any target"

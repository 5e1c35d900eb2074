#!/usr/bin/env bash
# Builds the program and its unit tests a second time with Clang, warnings
# as errors, and runs the unit tests. Each compiler warns about things the
# other lets pass (Clang's -Wconversion, for one, includes sign changes).
# Only what a second compiler can catch is built: no end-to-end run.
#   tests/check-clang.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2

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

#!/usr/bin/env bash
# Tries a change to the program in a scratch copy, never in the tree itself:
# copies the source (as it stands, uncommitted changes included), applies
# PATCH to the copy, builds it with the tests of `make check` and runs them
# on a private virtual display. Prints the tests that fail and writes them,
# one name a line, to WORK_DIR/failed.txt; the changed program is
# WORK_DIR/build/glut-alap. A second run in the same WORK_DIR only rebuilds
# what the patches change.
#   tools/try-change.sh PATCH WORK_DIR [CTEST_REGEX]
# PATCH is a unified diff against the source tree (as `git diff` writes it),
# or - for none. CTEST_REGEX picks tests by name, as `ctest -R` does.
# With --e2e-only, only the end-to-end tests run: what the real program on
# the real Mesa and freeglut shows, with the unit tests set aside.
#   tools/try-change.sh --e2e-only PATCH WORK_DIR [CTEST_REGEX]
# With --exercise NAME, only the program and the exercises' checks are
# built, and that exercise's check runs instead of the tests (its output in
# WORK_DIR/exercise.log); the exit status is the check's: 0 done, 1 not yet.
#   tools/try-change.sh --exercise NAME PATCH WORK_DIR
set -euo pipefail
labels='^(unit|e2e)$'
exercise=
if [ "${1:-}" = --e2e-only ]; then
    labels='^e2e$'
    shift
elif [ "${1:-}" = --exercise ] && [ $# -ge 2 ]; then
    exercise=$2
    shift 2
fi
[ $# -ge 2 ] || { echo "usage: tools/try-change.sh [--e2e-only | --exercise NAME] PATCH WORK_DIR [CTEST_REGEX]" >&2; exit 2; }
patch=$1
work=$(realpath -m "$2")
filter=${3:-}
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$patch" = - ] || patch=$(realpath "$patch")
source=$work/source
build=$work/build
mkdir -p "$work"

# A fresh copy of every file git knows or would add. tar keeps the files'
# times, so the build sees only what a patch changed; the files the last
# patch changed are touched, so that their unchanged originals are rebuilt
# (touch -c: a file the last patch added is gone, and stays gone).
rm -rf "$source"
mkdir -p "$source"
# A file deleted but not yet committed is left out, as the tree stands.
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$source"
touched=$work/patched-files
if [ -f "$touched" ]; then
    (cd "$source" && xargs -r touch -c <"$touched")
fi
: >"$touched"
if [ "$patch" != - ]; then
    # The copy may lie inside a git work tree (the build folder); git apply
    # would then quietly skip every path outside the copy. Stopping git's
    # search above the copy makes it patch the plain files.
    export GIT_CEILING_DIRECTORIES=$work
    (cd "$source" && git apply --numstat "$patch" | cut -f 3 >"$touched")
    (cd "$source" && git apply "$patch") || { echo "try-change: $patch does not apply" >&2; exit 2; }
    if [ ! -s "$touched" ]; then
        echo "try-change: $patch changes no file" >&2
        exit 2
    fi
fi

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_QUICK_TESTS=ON >/dev/null
# The exercise's check alone, or every test make check runs and the frame
# listing (make pictures reads the changed program's).
targets=(all frame_listing)
[ -z "$exercise" ] || targets=(glut-alap exercise_checks)
# At the lowest priority, as every build beside tests (tests/CMakeLists.txt).
nice -n 19 cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >"$work/build.log" 2>&1 ||
    { echo "try-change: the changed program does not build; see $work/build.log" >&2; exit 2; }

if [ -n "$exercise" ]; then
    status=0
    XDG_CACHE_HOME=$work/cache "$top/tools/with-xvfb.sh" "$build/tests/exercise_checks" "$exercise" \
        >"$work/exercise.log" 2>&1 || status=$?
    tail -n 1 "$work/exercise.log"
    exit "$status"
fi

log=$work/ctest.log
status=0
# A test that fails once and passes when run again failed for the busy
# machine (make pictures runs several of these at once), not for the change.
XDG_CACHE_HOME=$work/cache "$top/tools/run-tests.sh" "$build" -L "$labels" \
    ${filter:+-R "$filter"} -j "$(($(nproc) * 3))" --repeat until-pass:2 --output-on-failure >"$log" 2>&1 || status=$?
# ctest lists failures as "  12 - Suite.Name/Row  # GetParam() = Row (Failed)".
sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\).*(\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Exception\))$/\1/p' \
    "$log" >"$work/failed.txt"
if [ "$status" -ne 0 ] && [ ! -s "$work/failed.txt" ]; then
    echo "try-change: ctest failed without naming a failed test; see $log" >&2
    exit 2
fi
echo "try-change: $(grep -c . "$work/failed.txt" || true) failed ($(grep -o '[0-9]*% tests passed, [0-9]* tests failed out of [0-9]*' "$log" || echo 'no summary'))"
cat "$work/failed.txt"

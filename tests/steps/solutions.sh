#!/usr/bin/env bash
# The program as it stands after each step of docs/learn/steps, made from
# the starting folder and the steps' patches, each applied to the folder
# the one before made:
#   OUT_DIR/0   my-program/ as a learner starts it
#   OUT_DIR/k   after docs/learn/steps/solutions/k-*.patch, k = 1 to 9
# A patch that does not apply fails the run, naming it; so does a step 9
# program that is not glut-alap's own src/ file for file, but for the
# files of other systems (src/app/protect_output_windows.cpp), which the
# build picks on Windows alone.
#   tests/steps/solutions.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source_dir=$(realpath "$1")
out=$(realpath -m "$2")

rm -rf "$out"
mkdir -p "$out"
cp -r "$source_dir/my-program" "$out/0"
previous=0
for patch in "$source_dir"/docs/learn/steps/solutions/[1-9]-*.patch; do
    step=$(basename "$patch" | cut -d- -f1)
    cp -r "$out/$previous" "$out/$step"
    # Outside any git work tree, so that the paths are the folder's own.
    if ! (cd "$out/$step" && GIT_DIR=/nonexistent git apply "$patch" 2>&1); then
        echo "FAIL  $(basename "$patch") does not apply to the program of step $previous" >&2
        exit 1
    fi
    echo "ok    $(basename "$patch"): the program of step $step"
    previous=$step
done
[ "$previous" = 9 ] || { echo "FAIL  expected the patches of steps 1 to 9; the last was step $previous" >&2; exit 1; }
if ! differences=$(diff -r --exclude='*_windows.cpp' "$out/9" "$source_dir/src"); then
    echo "FAIL  the program after step 9 differs from glut-alap's own src/ (after a change to src/," \
        "the patch of the step that brings the file changes with it):" >&2
    echo "$differences" | head -n 40 >&2
    exit 1
fi
echo "ok    the program after step 9 is glut-alap's own src/, but for other systems' files"

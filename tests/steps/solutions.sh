#!/usr/bin/env bash
# The program as it stands after each step of docs/learn/steps, made from
# the starting folder and the steps' patches, each applied to the folder
# the one before made:
#   OUT_DIR/0   my-program/ as a learner starts it
#   OUT_DIR/k   after docs/learn/steps/solutions/k-*.patch, k = 1 to 8
# (Step 9's program is glut-alap's own src/.) A patch that does not apply
# fails the run, naming it.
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
[ "$previous" = 8 ] || { echo "FAIL  expected the patches of steps 1 to 8; the last was step $previous" >&2; exit 1; }

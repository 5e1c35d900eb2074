#!/usr/bin/env bash
# The paths make step and make grade are given reach their checks as the
# user meant them: a ~/ that the shell left as it is (zsh does, after
# DIR= or CLASS=) is the home folder, and a name with a quote in it stays
# one word. Read from what make would run (make -n), nothing run.
#   tests/check-makefile-paths.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
. "$(dirname "$0")/check-lib.sh"

expect_in() { # WHAT EXPECTED OUTPUT
    if [[ "$3" == *"$2"* ]]; then ok "$1"; else fail "$1: expected $2 in: $3"; fi
}
home=/home/teacher
step=$(cd / && make -n -C "$source_dir" step N=3 DIR='~/my-glut-alap' JSON='~/steps.json' HOME=$home 2>&1)
expect_in "make step: DIR=~/... is the home folder" "--dir $home/my-glut-alap" "$step"
expect_in "make step: JSON=~/... is the home folder" "--json $home/steps.json" "$step"
grade=$(cd / && make -n -C "$source_dir" grade CLASS="~/Downloads/Kurzus-Feladat-12's.zip" OUT='~/graded' HOME=$home 2>&1)
expect_in "make grade: CLASS=~/... is the home folder, quoted" "'$home/Downloads/Kurzus-Feladat-12'\\''s.zip'" "$grade"
expect_in "make grade: OUT=~/... is the home folder" "--out '$home/graded'" "$grade"
plain=$(cd / && make -n -C "$source_dir" step N=3 DIR=/srv/class/anna HOME=$home 2>&1)
expect_in "make step: a path without ~ is left as it is" "--dir /srv/class/anna" "$plain"
exit $((failures > 0))

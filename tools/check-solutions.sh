#!/usr/bin/env bash
# Runs each check of the exercises a learner writes (make exercise) three
# times, in a scratch copy of the tree (tools/try-change.sh --exercise):
# on the program as it is, where it must say "not yet", and on the two
# solutions kept with it, NAME.patch and NAME.another-way.patch, where it
# must say "done". What it looked for and saw each time goes on one page:
#   docs/learn/exercises/solutions/checks.md
# A check that says anything else (or could not check) stops the script,
# its whole report shown; so does a report line too long for the page.
# make pictures runs it at its end; alone, it takes a few minutes (the copy
# is built once, then what each solution changes):
#   tools/check-solutions.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work=$build/pictures
solutions=$top/docs/learn/exercises/solutions
# In GitHub's 980-pixel column (a 1280-pixel window), a code block has 916
# pixels for its lines: 109 characters of its monospace font, as measured
# on pages rendered with GitHub's stylesheet. A longer line scrolls sideways.
widest=109
mkdir -p "$work"

# Every check runs in the same scratch copy, built once: each run after the
# first rebuilds only what its patch and the one before it changed.
scratch=$work/write

# check NAME PATCH|- EXPECTED_STATUS: the check's report, as a Markdown block.
check() {
    local name=$1 patch=$2 expected=$3 status=0 report
    "$top/tools/try-change.sh" --exercise "$name" "$patch" "$scratch" >/dev/null || status=$?
    if [ "$status" -ne "$expected" ]; then
        cat "$scratch/exercise.log" >&2
        echo "check-solutions: the check of $name said $status to $patch, not $expected" >&2
        exit 1
    fi
    report=$(awk '/^\[(done|not yet)\] looked for:/ { on = 1; print; next } on && /^       / { print; next } { on = 0 }' \
        "$scratch/exercise.log"; tail -n 1 "$scratch/exercise.log")
    if awk -v widest="$widest" 'length($0) > widest { bad = 1 } END { exit !bad }' <<<"$report"; then
        echo "$report" >&2
        echo "check-solutions: the check of $name says a line of more than $widest characters" >&2
        exit 1
    fi
    echo '```'
    echo "$report"
    echo '```'
}
{
    echo "<!-- Made by tools/check-solutions.sh (make pictures); do not edit by hand. -->"
    echo "# What the exercises' checks say"
    echo
    echo "Each check of [the exercises you write](../../exercises.md#exercises-you-write), run three times:"
    echo "on the program as it is, on the solution, and on another solution written differently. Any"
    echo "change that does what the exercise asks passes, however it is written."
    # A solution says which exercise it solves in its first line:
    #   Solves: perspective (make exercise NAME=perspective)
    # and the other way to solve it is STEM.another-way.patch beside it.
    for patch in "$solutions"/*.patch; do
        stem=$(basename "$patch" .patch)
        case $stem in *.another-way) continue ;; esac
        name=$(sed -n '1s/^Solves: \([a-z-]*\).*/\1/p' "$patch")
        [ -n "$name" ] || { echo "check-solutions: $patch does not say which exercise it solves" >&2; exit 1; }
        echo "check-solutions: exercise $name: its check, three times" >&2
        echo
        echo "## $name"
        echo
        echo "On the program as it is:"
        echo
        check "$name" - 1
        echo
        echo "With [$stem.patch]($stem.patch):"
        echo
        check "$name" "$patch" 0
        echo
        echo "With [$stem.another-way.patch]($stem.another-way.patch):"
        echo
        check "$name" "$solutions/$stem.another-way.patch" 0
    done
} >"$work/checks.md"
# Written in place only once every check has said what it should.
mv "$work/checks.md" "$solutions/checks.md"
echo "check-solutions: docs/learn/exercises/solutions/checks.md"

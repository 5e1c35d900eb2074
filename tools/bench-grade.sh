#!/usr/bin/env bash
# What make grade costs, measured: a class of whole programs (the program
# after the steps' last patch, each student's copy a little different, as
# no two students hand in the same file), graded once and then again
# unchanged; and the sandbox's cost for each start of a program (making
# the sandbox around a command that does nothing, against the command
# alone). Results go to BUILD_DIR/bench-grade/results.md.
# With BUSY, that many busy loops at the grader's own priority keep the
# processors busy while the class is graded, RUNS times, each from
# nothing: as a browser and a video call beside it would on a teacher's
# laptop. Every student hands in a whole program, so any verdict but step
# 9 is a wrong one; a could not check is counted apart, as no verdict.
#   tools/bench-grade.sh BUILD_DIR [STUDENTS] [JOBS] [BUSY] [RUNS]     (make bench-grade)
set -euo pipefail
build=$(realpath "$1")
students=${2:-30}
jobs=${3:-$(nproc)}
busy=${4:-0}
runs=${5:-1}
top=$(cd "$(dirname "$0")/.." && pwd)
out=$build/bench-grade
rm -rf "$out"
mkdir -p "$out"
results=$out/results.md

# The class: every student hands in the whole program, with a line of their own.
mkdir -p "$out/class"
"$top/tests/steps/solutions.sh" "$top" "$out/solutions" >/dev/null
for i in $(seq -w 1 "$students"); do
    folder="$out/class/Student ${i}_$((4000 + 10#$i))_assignsubmission_file_"
    cp -r "$out/solutions/9" "$folder"
    echo "// handed in by student $i" >>"$folder/app/main.cpp"
done

# The sandbox around a command that does nothing, against the command alone,
# in the IPC namespace of its own that make grade gives each student.
starts=200
per_start() { # COMMAND...: milliseconds a run, over $starts runs
    local begin end
    begin=$(date +%s%N)
    for _ in $(seq "$starts"); do "$@" >/dev/null; done
    end=$(date +%s%N)
    awk -v ns=$((end - begin)) -v n="$starts" 'BEGIN { printf "%.2f", ns / n / 1e6 }'
}
sandbox=$build/teaching/sandbox
alone=$("$sandbox" --ipc-namespace -- bash -c "$(declare -f per_start); starts=$starts; per_start true")
sandboxed=$("$sandbox" --ipc-namespace -- bash -c "$(declare -f per_start); starts=$starts; per_start '$sandbox' -- true")

grade() { # LABEL: grades the class, and says how long it took
    local begin end
    begin=$(date +%s)
    "$build/teaching/grade" "$out/class" --out "$out/graded" --jobs "$jobs" | tee "$out/$1.log" | sed 's/^/    /' >&2 ||
        true
    end=$(date +%s)
    echo $((end - begin))
}
minutes() { echo "$(($1 / 60)) min $(($1 % 60)) s"; }
loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null; loops=(); }
trap stop_loops EXIT

rows=()
for run in $(seq "$runs"); do
    rm -rf "$out/graded"
    for _ in $(seq "$busy"); do
        bash -c 'while :; do :; done' &
        loops+=($!)
    done
    echo "Grading $students whole programs, $jobs at a time, on $(nproc) cores, with $busy busy loops (run $run of $runs)"
    took=$(grade "run-$run" | tail -n 1)
    stop_loops
    at9=$(grep -c ': step 9, ' "$out/run-$run.log" || true)
    unchecked=$(grep -c ': could not check, ' "$out/run-$run.log" || true)
    wrong=$((students - at9 - unchecked))
    rows+=("| $run | $busy | $(minutes "$took") | $at9 of $students | $wrong | $unchecked |")
done
echo "Grading them again, unchanged"
again=$(grade again | tail -n 1)

{
    echo "| run | busy loops | a class of $students whole programs, $jobs at a time, on $(nproc) cores | judged at step 9 |" \
        "wrong verdicts | could not check |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "| what | measured |"
    echo "|---|---|"
    echo "| the same class again, unchanged | $again s |"
    echo "| a start of \`true\` | $alone ms |"
    echo "| a start of \`true\` in the sandbox | $sandboxed ms |"
    echo "| the sandbox's cost for each start | $(awk -v a="$alone" -v s="$sandboxed" 'BEGIN { printf "%.2f", s - a }') ms |"
} | tee "$results"
echo "Results: $results; each student's log in $out/graded/.work/"

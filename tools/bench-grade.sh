#!/usr/bin/env bash
# What make grade costs, measured: a class of whole programs (the program
# after the steps' last patch, each student's copy a little different, as
# no two students hand in the same file), graded once and then again
# unchanged; and the sandbox's cost for each start of a program (making
# the sandbox around a command that does nothing, against the command
# alone). Results go to BUILD_DIR/bench-grade/results.md.
#   tools/bench-grade.sh BUILD_DIR [STUDENTS] [JOBS]     (make bench-grade)
set -euo pipefail
build=$(realpath "$1")
students=${2:-30}
jobs=${3:-$(nproc)}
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
    "$build/teaching/grade" "$out/class" --out "$out/graded" --jobs "$jobs" | tee "$out/$1.log" | sed 's/^/    /' >&2
    end=$(date +%s)
    echo $((end - begin))
}
echo "Grading $students whole programs, $jobs at a time, on $(nproc) cores"
first=$(grade first | tail -n 1)
echo "Grading them again, unchanged"
again=$(grade again | tail -n 1)
steps=$(grep -c ': step 9, ' "$out/first.log" || true)

{
    echo "| what | measured |"
    echo "|---|---|"
    echo "| a class of $students whole programs, $jobs at a time, on $(nproc) cores | $((first / 60)) min $((first % 60)) s |"
    echo "| students graded at step 9 | $steps of $students |"
    echo "| the same class again, unchanged | $again s |"
    echo "| a start of \`true\` | $alone ms |"
    echo "| a start of \`true\` in the sandbox | $sandboxed ms |"
    echo "| the sandbox's cost for each start | $(awk -v a="$alone" -v s="$sandboxed" 'BEGIN { printf "%.2f", s - a }') ms |"
} | tee "$results"
echo "Results: $results; each student's log in $out/graded/.work/"

#!/usr/bin/env bash
# Runs the benchmark on a private virtual display and draws its charts.
# Results go to BUILD_DIR/bench/: results.md, results.csv, frame-period.png
# and latency.png (from charts.gp, which the benchmark writes).
#   tools/bench.sh BUILD_DIR [RUNS] [SECONDS]
set -euo pipefail
build=$(realpath "$1")
runs=${2:-3}
seconds=${3:-3}
out="$build/bench"
here=$(cd "$(dirname "$0")" && pwd)

echo "Benchmark on Mesa $(glxinfo -B 2>/dev/null | grep -o 'Mesa [0-9.]*' | head -n 1)"
"$here/with-xvfb.sh" "$out/bench" "$build/glut-alap" "$out/bench-floor" "$out/libbench-frame-probe.so" \
    "$out" "$runs" "$seconds"
gnuplot "$out/charts.gp"
echo "Charts: $out/frame-period.png, $out/latency.png"

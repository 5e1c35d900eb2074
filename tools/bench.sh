#!/usr/bin/env bash
# Runs the benchmark on a private virtual display and draws its charts.
# Results go to BUILD_DIR/bench/: results.md, results.csv, frame-period.png
# and latency.png.
#   tools/bench.sh BUILD_DIR [RUNS] [SECONDS]
set -euo pipefail
build=$(realpath "$1")
runs=${2:-3}
seconds=${3:-3}
out="$build/bench"
here=$(cd "$(dirname "$0")" && pwd)

echo "Benchmark: $runs interleaved runs of 7 frame cases x $seconds s, 4 latency cases x 100 presses" \
    "and 4 idle cases x 10 s; Mesa $(glxinfo -B 2>/dev/null | grep -o 'Mesa [0-9.]*' | head -n 1)"
"$here/with-xvfb.sh" "$out/bench" "$build/glut-alap" "$out/bench-floor" "$out/libbench-frame-probe.so" \
    "$out" "$runs" "$seconds"

gnuplot <<GNUPLOT
set terminal pngcairo size 900,500 font ",10"
set output "$out/frame-period.png"
set title "Frame period over one run (Xvfb, Mesa llvmpipe)"
set xlabel "time since start (s)"
set ylabel "frame period (ms)"
set logscale y
set yrange [2:200]
set key outside right
plot "$out/periods-glut-alap-50-ms.dat" with linespoints pt 7 ps 0.4 title "glut-alap, 50 ms tick", \
     "$out/periods-floor-50-ms.dat" with linespoints pt 6 ps 0.4 title "floor, 50 ms tick", \
     "$out/periods-glut-alap-5-ms.dat" with linespoints pt 7 ps 0.3 title "glut-alap, 5 ms tick", \
     "$out/periods-floor-5-ms.dat" with linespoints pt 6 ps 0.3 title "floor, 5 ms tick"
GNUPLOT

gnuplot <<GNUPLOT
set terminal pngcairo size 1000,450 font ",10"
set output "$out/latency.png"
set multiplot layout 1,2 title "Key-to-frame latency: share of presses answered within a time (Xvfb, Mesa llvmpipe)"
set xlabel "from key press sent to buffer swapped (ms)"
set ylabel "share of presses"
set logscale x
set xrange [0.2:50]
set yrange [0:1]
set grid
set key bottom right
set title "300x300 window"
plot "$out/latency-glut-alap-300x300.dat" with steps lw 2 title "glut-alap", \
     "$out/latency-floor-300x300.dat" with steps lw 2 title "floor"
set title "1920x1080 window"
plot "$out/latency-glut-alap-1920x1080.dat" with steps lw 2 title "glut-alap", \
     "$out/latency-floor-1920x1080.dat" with steps lw 2 title "floor"
unset multiplot
GNUPLOT
echo "Charts: $out/frame-period.png, $out/latency.png"

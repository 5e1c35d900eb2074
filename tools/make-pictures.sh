#!/usr/bin/env bash
# Makes the project's pictures from the real program on a virtual display:
#   docs/screenshot.png   the window at start
#   docs/glut-alap.gif    two seconds of the turning rotor and a few arrow presses
#   data/glut-alap.png    the 64x64 application icon (Linux)
#   data/glut-alap.ico    the same at 16, 24, 32, 48 and 256 pixels (Windows)
# The icon is the band and the rotor alone, cut from a 600x600 window (12
# pixels a world unit) on a transparent background, so that it still reads
# at 16 pixels.
#   tools/make-pictures.sh BINARY
set -euo pipefail

binary=$(realpath "$1")
cd "$(dirname "$0")/.."
convert=/usr/bin/convert   # ImageMagick's, by full path: a PATH entry may shadow it

exec tools/with-xvfb.sh bash -c '
    set -euo pipefail
    binary=$1 convert=$2
    "$binary" >/dev/null &
    pid=$!
    frames=$(mktemp -d)
    trap "kill $pid 2>/dev/null || true; rm -rf $frames" EXIT
    window=$(timeout 10 xdotool search --sync --onlyvisible --name "^GLUT Alap\$" | head -n 1)
    xdotool mousemove --window "$window" 150 150
    sleep 0.5

    import -window "$window" docs/screenshot.png

    # 40 frames, 50 ms apart: the rotor turns, then the view turns right and up.
    for i in $(seq -w 1 40); do
        case $i in 16|18|20|22) xdotool key Right Right Right ;; 28|30|32) xdotool key Up Up Up ;; esac
        import -window "$window" "$frames/$i.png"
        sleep 0.03
    done
    "$convert" -delay 5 -loop 0 "$frames"/*.png -layers Optimize docs/glut-alap.gif
    kill $pid

    # The model spans x -10.5..10.5 and y -15..10 world units: a 26-unit
    # square around it, 312 pixels at this size, with the rotor upright.
    "$binary" -geometry 600x600 >/dev/null &
    pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name "^GLUT Alap\$" | head -n 1)
    sleep 0.3
    import -window "$window" "$frames/large.png"
    "$convert" "$frames/large.png" -crop 312x312+144+174 +repage -transparent black "$frames/model.png"
    "$convert" "$frames/model.png" -resize 64x64 data/glut-alap.png
    "$convert" "$frames/model.png" -define icon:auto-resize=256,48,32,24,16 data/glut-alap.ico
    echo "Saved docs/screenshot.png, docs/glut-alap.gif, data/glut-alap.png and data/glut-alap.ico"
' pictures "$binary" "$convert"

#!/usr/bin/env bash
# The picture of make grade's report on docs/teaching.md, made as a teacher
# would make it: a small class graded, its report.html opened in Chromium
# (headless, offline). The class is made from the steps' own solutions,
# so that its students stand at different steps and the pictures of a
# step not done show beside glut-alap's. The picture carries, as its PNG
# comment, a digest of the code that writes the page (teaching/grade/report.cpp):
# the docs' tests say when the page has changed since the picture was made.
#   tools/make-report-picture.sh BUILD_DIR      (make pictures runs it)
set -euo pipefail
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work=$build/pictures/report
picture=$top/docs/teaching-report.png
convert=/usr/bin/convert # ImageMagick's, by full path: a PATH entry may shadow it
rm -rf "$work"
mkdir -p "$work/class"

"$top/tests/steps/solutions.sh" "$top" "$work/solutions" >/dev/null
student() { # NAME ID STEP: the program after that step, as the student's submission
    cp -r "$work/solutions/$3" "$work/class/$1_$2_assignsubmission_file"
}
student "Anna Kovács" 1001 2
student "Bence Tóth" 1002 5
student "Dániel Varga" 1004 1
mkdir -p "$work/class/Csilla Szabó_1003_assignsubmission_file"
printf '#include <GL/glut.h>\n\nint main(int argc, char** argv)\n{\n    glutInit(&argc, argv)\n}\n' \
    >"$work/class/Csilla Szabó_1003_assignsubmission_file/main.cpp"

"$build/teaching/grade" "$work/class" --out "$work/graded" --jobs 2 | sed 's/^/    /'

# The page as a desktop browser shows it, its top: the class's table and the
# first student's checks, with the two pictures side by side.
chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$work/chromium" --hide-scrollbars \
    --window-size=900,1210 --screenshot="$work/page.png" "file://$work/graded/report.html" >/dev/null 2>&1
digest=$(sha256sum "$top/teaching/grade/report.cpp" | cut -d' ' -f1)
# No date in the file, so that the same page gives the same picture; and as
# few colours as keep every colour of the page and the pictures in it.
"$convert" "$work/page.png" -crop 900x1210+0+0 +repage +dither -colors 96 -define png:exclude-chunks=date,time \
    -set comment "report.cpp $digest" "$picture"
echo "make-pictures: docs/teaching-report.png"

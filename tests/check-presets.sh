#!/usr/bin/env bash
# The CMake presets an IDE offers: listed, and one of them configured and
# built with the program, as opening the folder and pressing Build does.
#   tests/check-presets.sh SOURCE_DIR PRESET
set -uo pipefail
source_dir=$1
preset=$2
. "$(dirname "$0")/check-lib.sh"
cd "$source_dir" || exit 1

listed=$(cmake --list-presets 2>&1)
grep -q "\"$preset\"" <<<"$listed" && ok "cmake --list-presets lists $preset" ||
    fail "cmake --list-presets: expected $preset; observed: $listed"
binary_dir=$(cmake --preset "$preset" 2>&1 | sed -n 's/^-- Build files have been written to: //p')
[ -n "$binary_dir" ] && ok "configured $preset in $binary_dir" || { fail "cmake --preset $preset"; exit 1; }
if cmake --build --preset "$preset" --target glut-alap >"$binary_dir/preset-build.log" 2>&1; then
    ok "built glut-alap with the $preset preset"
else
    fail "cmake --build --preset $preset:"$'\n'"$(tail -n 20 "$binary_dir/preset-build.log")"
fi
[ -f "$binary_dir/glut-alap" ] || [ -f "$binary_dir/glut-alap.exe" ] && ok "the program is there" ||
    fail "no glut-alap in $binary_dir"

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Reads the Windows zip: the program, its README and the license, both texts
# with Windows line ends, the license word for word the repository's.
#   tests/check-zip.sh SOURCE_DIR WINDOWS_BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2
. "$(dirname "$0")/check-lib.sh"

zip=$(ls "$build"/glut-alap-*-windows-x86_64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || { echo "FAIL  no glut-alap-*-windows-x86_64.zip in $build"; exit 1; }
unpacked=$(mktemp -d "$build/zip-check.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip") || { echo "FAIL  cannot unpack $zip"; exit 1; }
top=$(ls -d "$unpacked"/*/ | head -n 1)

for file in glut-alap.exe README.txt LICENSE.txt; do
    [ -f "$top/$file" ] && ok "$(basename "$zip") holds $file" || fail "$(basename "$zip"): expected $file"
done
for text in README.txt LICENSE.txt; do
    [ -f "$top/$text" ] || continue
    lines=$(wc -l <"$top/$text")
    crlf=$(grep -c $'\r$' "$top/$text")
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] && ok "$text: every line ends in CR LF" ||
        fail "$text: $crlf of $lines lines end in CR LF"
done
[ -f "$top/LICENSE.txt" ] && tr -d '\r' <"$top/LICENSE.txt" | cmp -s - "$source_dir/LICENSE" && ok "LICENSE.txt is the repository's LICENSE" ||
    fail "LICENSE.txt differs from LICENSE"

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Reads the Windows executable's resources, as Explorer and freeglut find
# them: the icon group GLUT_ICON with its five sizes, and the version
# information with the project's version and names.
#   tests/check-resources.sh PROGRAM.exe VERSION
set -uo pipefail
program=$1
version=$2
. "$(dirname "$0")/check-lib.sh"

for tool in wrestool icotool; do
    command -v "$tool" >/dev/null || { echo "FAIL  $tool is not installed (Debian: icoutils)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if wrestool -x --type=14 --name=GLUT_ICON "$program" -o "$work/icon.ico" 2>/dev/null && [ -s "$work/icon.ico" ]; then
    ok "icon group GLUT_ICON"
    sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
    [ "$sizes" = "16x16 24x24 32x32 48x48 256x256 " ] && ok "icon sizes: $sizes" ||
        fail "icon sizes: expected 16x16 24x24 32x32 48x48 256x256, observed ${sizes:-none}"
else
    fail "no icon group named GLUT_ICON; resources: $(wrestool -l "$program" 2>&1 | tr '\n' ' ')"
fi

# The version block's strings, from UTF-16, one a line; a value is the
# first string after its name (padding between them reads as stray bytes).
strings=$(wrestool -x --raw --type=16 "$program" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n')
value() { awk -v name="$1" 'found && length($0) > 1 { print; exit } $0 == name { found = 1 }' <<<"$strings"; }
for pair in "ProductName=glut-alap" "InternalName=glut-alap" "OriginalFilename=glut-alap.exe" \
    "FileVersion=$version" "ProductVersion=$version"; do
    name=${pair%%=*} expected=${pair#*=}
    observed=$(value "$name")
    [ "$observed" = "$expected" ] && ok "version information: $name $observed" ||
        fail "version information: $name expected \"$expected\", observed \"$observed\""
done
description=$(value FileDescription)
[ -n "$description" ] && ok "version information: FileDescription \"$description\"" ||
    fail "version information: no FileDescription"

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Installs the build into a staging folder and checks what lands there:
# the program, a valid desktop entry and AppStream metadata, the icon, a
# manual page that renders without warnings, and the license and changelog.
#   tests/check-install.sh BUILD_DIR STAGE_DIR
set -uo pipefail
build=$1
stage=$2
. "$(dirname "$0")/check-lib.sh"

rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null || { echo "FAIL  cmake --install"; exit 1; }

id=org.example.GlutAlap
expected=(
    bin/glut-alap
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/64x64/apps/glut-alap.png
    share/man/man6/glut-alap.6.gz
    share/doc/glut-alap/copyright
    share/doc/glut-alap/changelog.gz
    share/doc/glut-alap/changelog.Debian.gz
    share/lintian/overrides/glut-alap
)
for file in "${expected[@]}"; do
    [ -f "$stage/$file" ] && ok "$file" || fail "$file: expected, not installed"
done
[ -x "$stage/bin/glut-alap" ] || fail "bin/glut-alap: expected executable"

unexpected=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort | grep -v -x -F "$(printf '%s\n' "${expected[@]}")")
[ -z "$unexpected" ] && ok "nothing else installed" || fail "installed but not expected: $unexpected"

desktop="$stage/share/applications/$id.desktop"
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    ok "desktop-file-validate"
else
    fail "desktop-file-validate: $out"
fi
grep -q '^Terminal=true$' "$desktop" && ok "Terminal=true" || fail "desktop entry: expected Terminal=true"

metainfo="$stage/share/metainfo/$id.metainfo.xml"
if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    ok "appstreamcli validate --no-net"
else
    fail "appstreamcli validate --no-net: $out"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" &&
    ok "metainfo launches the desktop entry" || fail "metainfo: expected the launchable $id.desktop"
# The release the build is of, with the date CHANGELOG.md gives it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
date=$(zcat "$stage/share/doc/glut-alap/changelog.gz" | sed -n "s/^## \[$version\] - //p")
[ -n "$date" ] && ok "changelog.gz has the release $version of $date" || fail "changelog.gz: no entry for $version"
grep -q "<release version=\"$version\" date=\"$date\">" "$metainfo" &&
    ok "metainfo lists the release $version of $date" || fail "metainfo: expected release $version of $date"

copyright="$stage/share/doc/glut-alap/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" &&
    ok "copyright file in the machine-readable format" || fail "copyright: expected the DEP-5 Format line"
grep -q '^ Permission is hereby granted, free of charge' "$copyright" && grep -q '^License: Expat$' "$copyright" &&
    ok "copyright file holds the MIT (Expat) license" || fail "copyright: expected the MIT license text"

icon="$stage/share/icons/hicolor/64x64/apps/glut-alap.png"
size=$(file -b "$icon" | grep -o '64 x 64')
[ -n "$size" ] && ok "icon is a 64 x 64 PNG" || fail "icon: expected a 64 x 64 PNG, observed $(file -b "$icon")"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$stage/share/man/man6/glut-alap.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] && ok "man page renders without warnings" || fail "man page warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION KEYS OUTPUT OPTIONS "EXIT STATUS" FILES ENVIRONMENT; do
    zcat "$stage/share/man/man6/glut-alap.6.gz" | grep -q "^\.SH \"\?$section" || fail "man page: no $section section"
done

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Reads the Windows executable (a PE file) and shows that it stands alone
# and is hardened: it imports only DLLs that every Windows has, and it is
# marked for address-space randomisation with high entropy and for DEP.
#   tests/check-pe.sh OBJDUMP PROGRAM.exe
set -uo pipefail
objdump=$1
program=$2
. "$(dirname "$0")/check-lib.sh"

headers=$("$objdump" -p "$program") || { echo "FAIL  $objdump -p $program"; exit 1; }

# Windows' own DLLs; anything else (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll, freeglut.dll, ...) would have to be shipped alongside.
system_dlls='^(kernel32|user32|gdi32|opengl32|winmm|advapi32|msvcrt|shell32|ole32|ws2_32|api-ms-win-.*)\.dll$'
imports=$(grep -o 'DLL Name: .*' <<<"$headers" | sed 's/DLL Name: //')
echo "      imports: $(tr '\n' ' ' <<<"$imports")"
[ -n "$imports" ] || fail "no import table found"
while read -r dll; do
    [ -z "$dll" ] && continue
    grep -q -i -E "$system_dlls" <<<"$dll" && ok "imports $dll (part of Windows)" ||
        fail "imports $dll, which is not part of Windows"
done <<<"$imports"

for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -q -w "$flag" <<<"$headers" && ok "DllCharacteristics: $flag" || fail "DllCharacteristics: expected $flag"
done
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" && ok "a console program (Windows CUI)" ||
    fail "expected the console subsystem (Windows CUI): $(grep Subsystem <<<"$headers")"

[ "$failures" -eq 0 ]

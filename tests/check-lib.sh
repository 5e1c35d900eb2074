# Sourced by the check scripts: each check prints one line, "ok" or "FAIL"
# with what was expected and observed, and `failures` counts the FAILs.
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

# Stand-in commands, for playing another system by PATH.
#   stub FILE BODY   an executable bash script
#   link_tools DIR TOOL...   the machine's own TOOLs, linked into DIR
# A stub never writes through a link of the same name (link_tools' own, to
# the machine's real command): the old name is taken away first.
stub() { rm -f "$1" && printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$1" && chmod +x "$1"; }
link_tools() {
    local dir=$1
    shift
    for tool in "$@"; do ln -sf "$(command -v "$tool")" "$dir/$tool"; done
}

# The X server that ctest handed this test, as DISPLAY (make test runs its
# tests on several at once; see tools/with-xvfb.sh), for a check that starts
# the program; and as every test that runs programs and counts no frames, it
# and all it starts give way at niceness 10 (tests/support/child.cpp).
x_display_from_test_run() {
    local i names given
    for ((i = 0; i < ${CTEST_RESOURCE_GROUP_COUNT:-0}; i++)); do
        names=$(printenv "CTEST_RESOURCE_GROUP_$i")
        given=CTEST_RESOURCE_GROUP_${i}_X_DISPLAY
        if [[ ",$names," == *,x_display,* ]] && [ -n "${!given:-}" ]; then
            export DISPLAY=":$(sed -n 's/.*id:x\([0-9]*\).*/\1/p' <<<"${!given}")"
            renice -n 10 -p $$ >/dev/null
        fi
    done
}

#!/usr/bin/env bash
# What a run of the checks leaves in /tmp: nothing. tools/with-xvfb.sh,
# which make step, make exercise, make test and make grade (for each
# student) run their checks under, is run in a /tmp of this check's own,
# as a machine's /tmp is, around a command that leaves there what the
# checks' programs leave when they are stopped with no time to tidy: an X
# server and a D-Bus session killed, and a tool's temporary file. After
# the run, that /tmp holds what it held before, and nothing else. And where
# no /tmp of the run's own can be made (played by a bwrap that fails, as
# it does where user namespaces are not allowed), what the programs leave
# in TMPDIR is gone with the run.
#   tests/check-own-tmp.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check-lib.sh"
with_xvfb=$source_dir/tools/with-xvfb.sh

command -v bwrap >/dev/null || { fail "bubblewrap is not installed (Debian: bubblewrap)"; exit 1; }

# Left as the checks' programs leave it when they are killed.
leave='
    mktemp >/dev/null
    touch "${TMPDIR:-/tmp}/a-tool-s-file"
    Xvfb -displayfd 3 -nolisten tcp 3>/dev/null 2>/dev/null & xvfb=$!
    dbus-run-session -- sleep 60 2>/dev/null & session=$!
    sleep 1
    pkill -KILL -P "$session"; kill -KILL "$xvfb" "$session" 2>/dev/null
    wait 2>/dev/null
    true'

# A /tmp as a machine's, with its socket folder (writable, or read only as
# WSL mounts it), and what is in it after.
#   in_own_tmp PATH_FIRST [read-only]: runs with-xvfb around the command
#   there; prints the listing after, or fails
in_own_tmp() {
    local sockets=(--perms 1777 --dir /tmp/.X11-unix)
    [ "${2:-}" != read-only ] || sockets=(--ro-bind "$work/read-only" /tmp/.X11-unix)
    mkdir -p "$work/read-only"
    bwrap --dev-bind / / --perms 1777 --tmpfs /tmp "${sockets[@]}" --setenv PATH "$1:$PATH" \
        --unsetenv GLUT_ALAP_OWN_TMP -- \
        bash -c '"$1" bash -c "$2" >/dev/null && ls -A /tmp /tmp/.X11-unix' own-tmp "$with_xvfb" "$leave"
}

rm -rf "$work"
empty=$'/tmp:\n.X11-unix\n\n/tmp/.X11-unix:'

after=$(in_own_tmp /nonexistent) || true
[ "$after" = "$empty" ] && ok "with a /tmp of its own: nothing left in /tmp" ||
    fail "with a /tmp of its own: expected /tmp as before; after the run it holds: $(tr '\n' ' ' <<<"$after")"

mkdir -p "$work/no-namespaces"
stub "$work/no-namespaces/bwrap" 'echo "bwrap: No permissions to create a new namespace" >&2; exit 1'
leave='mktemp >/dev/null; touch "$TMPDIR/a-tool-s-file"; [ "${TMPDIR#/tmp/glut-alap-}" != "$TMPDIR" ]'
after=$(in_own_tmp "$work/no-namespaces") || true
[ "$after" = "$empty" ] && ok "without namespaces: TMPDIR is the run's own, and gone after it" ||
    fail "without namespaces: expected /tmp as before; after the run it holds: $(tr '\n' ' ' <<<"$after")"
# WSL: the machine's /tmp/.X11-unix is read only. The X servers make their
# sockets in the run's own /tmp, where the sandbox finds the server's file;
# without a /tmp of the run's own, with-xvfb says why it cannot.
leave='test -S "/tmp/.X11-unix/X${DISPLAY#:}"'
after=$(in_own_tmp /nonexistent read-only) || true
[ -n "$after" ] && ok "/tmp/.X11-unix read only: the X server's socket is made in the run's own /tmp" ||
    fail "/tmp/.X11-unix read only: expected a socket file for DISPLAY in the run's own /tmp; there was none"
said=$(in_own_tmp "$work/no-namespaces" read-only 2>&1) || true
grep -q "/tmp/.X11-unix is read only" <<<"$said" && ok "/tmp/.X11-unix read only, no namespaces: with-xvfb says why" ||
    fail "/tmp/.X11-unix read only, no namespaces: expected with-xvfb to say the folder is read only; it said: $said"
exit $((failures > 0))

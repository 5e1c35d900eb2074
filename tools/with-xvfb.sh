#!/usr/bin/env bash
# Runs a command on private, virtual X servers and stops them after,
# however the command ends. Xvfb picks a free display number itself
# (-displayfd), so this never collides with a running desktop or another run.
#   tools/with-xvfb.sh COMMAND [ARGS...]
#   tools/with-xvfb.sh --displays N --resource-spec FILE COMMAND [ARGS...]
# With one server, DISPLAY names it. With N, DISPLAY names the first, and
# FILE lists them all for ctest (--resource-spec-file FILE): a test that
# asks for an "x_display" is handed one of its own, and tests that need
# one take turns on each instead of all on one (tests/support/child.cpp
# and tests/check-lib.sh turn what ctest hands over into DISPLAY).
#
# The servers and the command get a /tmp of their own: everything the
# programs of a run leave there (X servers' sockets and locks, D-Bus's,
# Wine's, compilers' and tools' files) is gone with the run, however its
# programs end, and the servers' sockets can be made where the machine's
# /tmp/.X11-unix cannot be written (WSL mounts it read only). It is a
# tmpfs in a mount namespace made by bubblewrap, as the same user (one who
# is not root makes it in a user namespace); a with-xvfb inside the run
# uses the run's. Where none can be made (no bubblewrap, or no user
# namespaces for this user), the command runs with the machine's /tmp, and
# TMPDIR names a folder of the run's own, removed after it.
set -euo pipefail

if [ -z "${GLUT_ALAP_OWN_TMP:-}" ] && command -v bwrap >/dev/null &&
    bwrap --dev-bind / / --tmpfs /tmp true 2>/dev/null; then
    exec bwrap --dev-bind / / --perms 1777 --tmpfs /tmp --chdir "$PWD" --setenv GLUT_ALAP_OWN_TMP tmpfs \
        -- "$(realpath "$0")" "$@"
fi
own_tmp=
if [ -z "${GLUT_ALAP_OWN_TMP:-}" ]; then
    if [ -d /tmp/.X11-unix ] && [ ! -w /tmp/.X11-unix ]; then
        echo "with-xvfb: the X servers cannot make their sockets: /tmp/.X11-unix is read only (WSL mounts it so)," \
            "and no /tmp of the run's own could be made here (bubblewrap missing, or no user namespaces for" \
            "this user). As root: mount -o remount,rw /tmp/.X11-unix, or run it as root." >&2
        exit 1
    fi
    own_tmp=$(mktemp -d "${TMPDIR:-/tmp}/glut-alap-XXXXXX")
    export TMPDIR=$own_tmp GLUT_ALAP_OWN_TMP=folder
fi

count=1
spec=
while [ $# -gt 0 ]; do
    case $1 in
    --displays) count=$2; shift 2 ;;
    --resource-spec) spec=$2; shift 2 ;;
    *) break ;;
    esac
done

if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb: Xvfb is not installed (Debian: apt-get install xvfb)" >&2
    exit 1
fi

pids=()
files=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; rm -f "${files[@]}"
      [ -z "$own_tmp" ] || rm -rf "$own_tmp"' EXIT
displays=()
# Several servers are for make test's many tests at once, which run at
# niceness 10 but for those that count frames (tests/CMakeLists.txt):
# their servers do the same.
priority=()
if [ "$count" -gt 1 ]; then
    priority=(nice -n 10)
fi
# -noreset: by default an X server starts afresh whenever its last client
# leaves, and a client that connects meanwhile is refused or cut off; tests
# one after another, each with its own connection, would meet that now and then.
for _ in $(seq "$count"); do
    display_file=$(mktemp)
    files+=("$display_file")
    "${priority[@]}" Xvfb -noreset -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    pids+=($!)
done
# Each writes its display number once it accepts connections.
for i in "${!pids[@]}"; do
    for _ in $(seq 100); do
        [ -s "${files[$i]}" ] && break
        kill -0 "${pids[$i]}" 2>/dev/null || { echo "with-xvfb: Xvfb failed to start" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "${files[$i]}" ] || { echo "with-xvfb: Xvfb did not report a display" >&2; exit 1; }
    displays+=("$(head -n 1 "${files[$i]}")")
done

export DISPLAY=":${displays[0]}"
if [ -n "$spec" ]; then
    # ctest's resource ids are lower-case names: x99 for display :99. The
    # Windows round's server is its own (tests/x-server.sh); "quiet" is the
    # machine, which the tests that count frames against time take in turn
    # (tests/CMakeLists.txt).
    {
        echo '{"version": {"major": 1, "minor": 0}, "local": [{'
        echo '  "x_display": ['
        for i in "${!displays[@]}"; do
            echo "    {\"id\": \"x${displays[$i]}\", \"slots\": 1}$([ "$i" -lt $((${#displays[@]} - 1)) ] && echo ,)"
        done
        echo '  ],'
        echo '  "windows_display": [{"id": "wine", "slots": 1}],'
        echo '  "quiet": [{"id": "machine", "slots": 1}]'
        echo '}]}'
    } >"$spec"
    echo "with-xvfb: virtual displays$(printf ' :%s' "${displays[@]}")"
else
    echo "with-xvfb: virtual display $DISPLAY"
fi
"$@"

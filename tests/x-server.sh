#!/usr/bin/env bash
# An X server of their own for the end-to-end tests of the Windows build:
# they take turns among themselves on it while the other end-to-end tests
# take turns on the server make test started, so the two rounds run side by
# side instead of one after the other.
#   tests/x-server.sh start FILE   starts Xvfb; FILE holds its display (":N"),
#                                  then its process id
#   tests/x-server.sh stop FILE    stops it
# The server also ends with the ctest run that started it, however that run
# ends, so that none is left behind.
set -euo pipefail
file=${2:?which file?}
case ${1:-} in
start)
    command -v Xvfb >/dev/null || { echo "x-server: Xvfb is not installed (Debian: apt-get install xvfb)" >&2; exit 1; }
    rm -f "$file"
    number=$file.number
    rm -f "$number"
    # Its own session, output nowhere: ctest waits for this script's output
    # to close, and the server outlives the script.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" </dev/null >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        kill -0 "$server" 2>/dev/null || { echo "x-server: Xvfb failed to start" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "$number" ] || { echo "x-server: Xvfb did not report a display" >&2; kill "$server"; exit 1; }
    printf ':%s\n%s\n' "$(head -n 1 "$number")" "$server" >"$file"
    rm -f "$number"
    # The run that started this (ctest) is the parent; when it is gone, so is the server.
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null' \
        x-server-watch "$PPID" "$server" </dev/null >/dev/null 2>&1 &
    echo "x-server: virtual display $(head -n 1 "$file") for the Windows build's tests"
    ;;
stop)
    if [ -f "$file" ]; then
        kill "$(sed -n 2p "$file")" 2>/dev/null || true
        rm -f "$file"
    fi
    ;;
*)
    echo "usage: tests/x-server.sh start FILE | stop FILE" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# An X server of their own for the end-to-end tests of the Windows build:
# they take turns among themselves on it while the other end-to-end tests
# take turns on the server make test started, so the two rounds run side by
# side instead of one after the other.
#   tests/x-server.sh start FILE   starts a server (tools/with-xvfb.sh); FILE
#                                  holds its display (":N")
#   tests/x-server.sh stop FILE    stops it
# The server lives as long as FILE and the ctest run that started it: when
# either is gone, with-xvfb ends it, so that none is left behind.
set -euo pipefail
file=$(realpath -m "${2:?which file?}")
case ${1:-} in
start)
    rm -f "$file"
    # Output nowhere: ctest waits for this script's output to close, and the
    # server outlives the script. It stays in the run's session: the kernel
    # shares the processor between sessions first (autogroups), and in a
    # session of its own the server would wait behind every test of the
    # run, however low their priority. The parent of this script is the run
    # that started it.
    "$(dirname "$0")/../tools/with-xvfb.sh" bash -c '
        echo "$DISPLAY" >"$1.new" && mv "$1.new" "$1"
        while [ -f "$1" ] && kill -0 "$2" 2>/dev/null; do sleep 0.2; done
        rm -f "$1"' x-server "$file" "$PPID" </dev/null >/dev/null 2>&1 &
    timeout 10 bash -c 'until [ -s "$1" ]; do sleep 0.1; done' wait "$file" ||
        { echo "x-server: the virtual display did not start within 10 s" >&2; exit 1; }
    echo "x-server: virtual display $(cat "$file") for the Windows build's tests"
    ;;
stop)
    rm -f "$file"
    ;;
*)
    echo "usage: tests/x-server.sh start FILE | stop FILE" >&2
    exit 2
    ;;
esac

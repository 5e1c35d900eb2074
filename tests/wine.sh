#!/usr/bin/env bash
# Wine for the tests of the Windows build, in a prefix of the build folder:
#   tests/wine.sh start FOLDER                   make the prefix (once), start its server
#   tests/wine.sh run PROGRAM.exe [ARGUMENTS...]  run a program as the tests run glut-alap
#   tests/wine.sh stop FOLDER                    stop the server and what runs in it
# The prefix is FOLDER/wine-prefix; a program runs in the one beside it.
# Wine's own diagnostics stay off, so standard error holds only what the
# program writes, and Wine makes no menu entries or downloads of its own.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

case ${1:-} in
start | stop) export WINEPREFIX="$(realpath -m "${2:?which folder?}")/wine-prefix" ;;
run) export WINEPREFIX="$(dirname "$(realpath "${2:?which program?}")")/wine-prefix" ;;
esac
# What Wine keeps outside the prefix (desktop integration folders) goes to
# a home of its own beside it. With no session bus to talk to, Wine would
# start one (D-Bus "autolaunch") that outlives it; it is told there is none.
export HOME=$WINEPREFIX-home XDG_CONFIG_HOME=$WINEPREFIX-home/.config XDG_DATA_HOME=$WINEPREFIX-home/.local/share
export DBUS_SESSION_BUS_ADDRESS=unix:path=$WINEPREFIX-home/no-session-bus
mkdir -p "$HOME"
# The X server of the Windows build's tests, when they have one of their
# own (tests/x-server.sh): Wine's desktop process stays on the server it
# was started on.
if [ -n "${GLUT_ALAP_DISPLAY_FILE:-}" ]; then
    DISPLAY=$(head -n 1 "$GLUT_ALAP_DISPLAY_FILE")
    export DISPLAY
fi

# The socket of the prefix's server, there once the server is ready: in a
# folder of /tmp that Debian's Wine names in the prefix (upstream Wine's is
# /tmp/.wine-UID), named after the prefix's device and inode.
server_socket() {
    local folder=.wine-$(id -u)
    if [ -f "$WINEPREFIX/wineserver" ]; then
        folder=$(cat "$WINEPREFIX/wineserver")
    fi
    printf '/tmp/%s/server-%x-%x/socket' "$folder" "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")"
}

case ${1:-} in
start)
    # Wine's server and services outlive the commands that start them: their
    # output goes to a log, or whoever waits for this script's output would
    # wait for them too.
    log=$WINEPREFIX.log
    trap 'echo "wine: could not start Wine in $WINEPREFIX; the end of $log:" >&2; tail -n 20 "$log" >&2' ERR
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        echo "wine: making the prefix $WINEPREFIX (log: $log)"
        DISPLAY='' wineboot -i </dev/null >>"$log" 2>&1
        wineserver -w
    fi
    # A persistent server: each program then starts without waiting for one.
    # Started so, it would leave this session for one of its own, and the
    # kernel shares the processor between sessions first (autogroups):
    # the server would then wait behind every test of the run, however low
    # their priority. Kept in the foreground of a background job, it stays
    # in the run's session, where its priority counts.
    wineserver -f -p </dev/null >>"$log" 2>&1 &
    socket=$(server_socket)
    timeout 10 bash -c 'until [ -S "$1" ]; do sleep 0.05; done' wait "$socket" ||
        { echo "wine: the server did not open $socket within 10 s" >&2; exit 1; }
    # The first program to open a window would start Wine's desktop process
    # (explorer.exe /desktop) in its own process group, and the tests end
    # each program by its group. Asking for the desktop here, in a process
    # group of its own, keeps it running as long as the server.
    perl -e 'setpgrp(0, 0); exec @ARGV or die "$ARGV[0]: $!\n"' wine rundll32.exe user32.dll,GetDesktopWindow \
        </dev/null >>"$log" 2>&1
    ;;
run)
    program=$(realpath "$2")
    shift 2
    # The program runs inside `cmd /c` only so that DISPLAY can be removed
    # from its Windows environment: Wine's X driver needs the variable, but
    # freeglut for Windows takes it for a Windows display device and warns
    # at every start. From the program's own folder, cmd needs no quoted
    # path; the arguments go on as they are (so they hold no spaces).
    cd "$(dirname "$program")"
    line="set DISPLAY=&& $(basename "$program")"
    for argument in "$@"; do
        line+=" $argument"
    done
    exec wine cmd /c "$line"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    # Debian's Wine keeps the server's socket in a folder of /tmp, whose name
    # it notes in the prefix; that folder goes too.
    socket_folder=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
    case $socket_folder in wine-*) rm -rf "/tmp/$socket_folder" ;; esac
    ;;
*)
    echo "usage: tests/wine.sh start FOLDER | run PROGRAM.exe [ARGUMENTS...] | stop FOLDER" >&2
    exit 2
    ;;
esac

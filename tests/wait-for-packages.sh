#!/usr/bin/env bash
# make test installs the packages that only tests need while it builds and
# runs the tests that need none of them (tools/ensure-packages.sh --status).
# Every other test waits for this one, which waits for that install to end
# and fails, saying why, if it did not succeed. Without a status file,
# nothing is being installed.
#   tests/wait-for-packages.sh STATUS_FILE LOG
set -uo pipefail
status_file=$1
log=$2

if [ ! -f "$status_file" ]; then
    echo "ok    no package install under way"
    exit 0
fi
# The install is under way while the file says so and the script that
# started it (the PID in the file) is still there to finish it.
while read -r state pid _ <"$status_file" && [ "$state" = installing ] && kill -0 "$pid" 2>/dev/null; do
    sleep 1
done
read -r state pid said <"$status_file"
case $state in
done)
    echo "ok    $said"
    ;;
failed)
    tail -n 30 "$log"
    echo "FAIL  installing the packages failed: the whole of its output is in $log"
    exit 1
    ;;
*)
    echo "FAIL  the package install (process $pid) ended without saying how it went, as when make test" \
        "is stopped; its output is in $log, and make test installs what is still missing"
    exit 1
    ;;
esac

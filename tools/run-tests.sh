#!/usr/bin/env bash
# Runs a build's tests with ctest as make check and make test do: on
# X_SERVERS virtual X servers at once (4 unless said), each test that needs
# one given one of its own by ctest (tools/with-xvfb.sh lists them for it).
# Run without that list, ctest would start tests that need a server side by
# side on one, where they would press each other's keys.
#   tools/run-tests.sh BUILD_DIR [CTEST OPTIONS...]
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
spec=$build/x-servers.json
exec "$here/with-xvfb.sh" --displays "${X_SERVERS:-4}" --resource-spec "$spec" \
    ctest --test-dir "$build" --resource-spec-file "$spec" "$@"

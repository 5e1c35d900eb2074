#!/usr/bin/env bash
# Lets make grade's sandbox, and it alone, make user namespaces on a machine
# that allows them only where AppArmor says so (Ubuntu 23.10 and later:
# kernel.apparmor_restrict_unprivileged_userns = 1). It writes an AppArmor
# profile for the sandbox's program, in the form Ubuntu gives its own
# profiles for programs that need user namespaces (flags=(unconfined), with
# the userns rule), and loads it. What the sandbox starts keeps the profile
# (bubblewrap, and the checks it runs around); every other program keeps the
# machine's restriction. As root:
#   tools/allow-sandbox.sh SANDBOX     the profile for that program (build/teaching/sandbox)
#   tools/allow-sandbox.sh --remove    the profile unloaded and removed
# The profile names the program by its real path: after the clone moves,
# run it again.
set -euo pipefail
dir=${APPARMOR_DIR:-/etc/apparmor.d}
profile=$dir/glut-alap-sandbox

if [ "${1:-}" = --remove ]; then
    [ ! -f "$profile" ] || apparmor_parser -R "$profile"
    rm -f "$profile"
    echo "allow-sandbox: removed $profile"
    exit 0
fi
sandbox=$(realpath "${1:?which sandbox? tools/allow-sandbox.sh build/teaching/sandbox}")
[ -x "$sandbox" ] || { echo "allow-sandbox: $sandbox is not a program: build it first (make grade does)" >&2; exit 1; }
command -v apparmor_parser >/dev/null || { echo "allow-sandbox: no apparmor_parser: is AppArmor on this machine?" >&2; exit 1; }
cat >"$profile" <<PROFILE
# glut-alap's sandbox (make grade): it may make user namespaces, as
# bubblewrap needs; written by tools/allow-sandbox.sh.
abi <abi/4.0>,
include <tunables/global>

profile glut-alap-sandbox $sandbox flags=(unconfined) {
  userns,

  include if exists <local/glut-alap-sandbox>
}
PROFILE
apparmor_parser -r "$profile"
echo "allow-sandbox: $profile written and loaded, for $sandbox"

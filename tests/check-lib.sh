# Sourced by the check scripts: each check prints one line, "ok" or "FAIL"
# with what was expected and observed, and `failures` counts the FAILs.
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

# Stand-in commands, for playing another system by PATH.
#   stub FILE BODY   an executable bash script
#   link_tools DIR TOOL...   the machine's own TOOLs, linked into DIR
stub() { printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$1" && chmod +x "$1"; }
link_tools() {
    local dir=$1
    shift
    for tool in "$@"; do ln -sf "$(command -v "$tool")" "$dir/$tool"; done
}

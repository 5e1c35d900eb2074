# Sourced by the check scripts: each check prints one line, "ok" or "FAIL"
# with what was expected and observed, and `failures` counts the FAILs.
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

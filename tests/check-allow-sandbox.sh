#!/usr/bin/env bash
# tools/allow-sandbox.sh, played: the AppArmor profile it writes names the
# sandbox by its real path and allows it user namespaces and nothing more
# than an unconfined program has, it is loaded, and --remove unloads and
# removes it. AppArmor's loader is a stand-in that says what it was asked
# (no AppArmor runs here, and none is changed).
#   tests/check-allow-sandbox.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
. "$(dirname "$0")/check-lib.sh"
rm -rf "$work"
mkdir -p "$work/bin" "$work/apparmor.d" "$work/build/teaching"
stub "$work/bin/apparmor_parser" "echo \"apparmor_parser \$*\" >>'$work/loaded'"
stub "$work/build/teaching/sandbox" "true"
ln -s build "$work/link"

output=$(PATH="$work/bin:$PATH" APPARMOR_DIR="$work/apparmor.d" "$source_dir/tools/allow-sandbox.sh" \
    "$work/link/teaching/sandbox" 2>&1) || fail "allow-sandbox.sh failed: $output"
profile=$work/apparmor.d/glut-alap-sandbox
text=$(cat "$profile" 2>/dev/null || true)
grep -q -x "profile glut-alap-sandbox $work/build/teaching/sandbox flags=(unconfined) {" <<<"$text" &&
    ok "the profile names the sandbox by its real path, unconfined otherwise" ||
    fail "expected a profile for $work/build/teaching/sandbox; it says: $text"
rules=$(sed -n '/^profile/,/^}/p' <<<"$text" | grep -v -e '^profile' -e '^}' -e '^ *$' -e '^ *include')
[ "$rules" = "  userns," ] && ok "it allows user namespaces and nothing else" ||
    fail "expected the one rule userns; the profile has: $rules"
grep -q -x "apparmor_parser -r $profile" "$work/loaded" 2>/dev/null && ok "it is loaded" ||
    fail "expected apparmor_parser -r $profile; it was asked: $(cat "$work/loaded" 2>/dev/null)"

PATH="$work/bin:$PATH" APPARMOR_DIR="$work/apparmor.d" "$source_dir/tools/allow-sandbox.sh" --remove >/dev/null
[ ! -e "$profile" ] && grep -q -x "apparmor_parser -R $profile" "$work/loaded" && ok "--remove unloads and removes it" ||
    fail "--remove: expected the profile unloaded (apparmor_parser -R) and gone; asked: $(cat "$work/loaded")"
exit $((failures > 0))

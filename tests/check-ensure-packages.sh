#!/usr/bin/env bash
# The package step on the systems it meets, each played by a PATH of stand-in
# commands (nothing is installed or removed): Debian with everything there,
# Debian as root or as a normal user with a package missing, and a system
# with no dpkg-query at all, with and without the build tools.
#   tests/check-ensure-packages.sh SCRIPT WORK_DIR
set -uo pipefail
script=$(realpath "$1")
work=$2
. "$(dirname "$0")/check-lib.sh"

rm -rf "$work"
mkdir -p "$work"

# A folder of stand-ins: the real bash, grep and id, plus the named fakes.
#   make_path NAME [FAKE...]   FAKE is one of the functions below
make_path() {
    local dir=$work/$1
    shift
    mkdir -p "$dir"
    link_tools "$dir" bash grep id
    for fake in "$@"; do "$fake" "$dir"; done
    echo "$dir"
}
# dpkg-query that knows every package but freeglut3-dev (missing when $1/MISSING exists).
fake_dpkg() {
    stub "$1/dpkg-query" "[ -e '$1/MISSING' ] && [ \"\${@: -1}\" = freeglut3-dev ] && exit 1; printf 'install ok installed'"
}
fake_missing() { touch "$1/MISSING"; }
# apt-get that notes how it was called.
fake_apt() { stub "$1/apt-get" "echo \"apt-get \$*\" >>'$1/apt-calls'"; }
fake_user() { stub "$1/id" "echo 1000"; }
fake_root() { stub "$1/id" "echo 0"; }
fake_build_tools() { for tool in cmake c++ make; do stub "$1/$tool" "exit 0"; done; }

# name | PATH | expected status | expected in the output ("" for none) | expected apt-get calls
run_case() {
    local name=$1 path=$2 status=$3 expected=$4 calls=$5
    local output observed
    output=$(PATH=$path "$path/bash" "$script" cmake g++ freeglut3-dev libgl-dev 2>&1)
    observed=$?
    local seen_calls
    seen_calls=$(cat "$path/apt-calls" 2>/dev/null | tr '\n' ';')
    if [ "$observed" -ne "$status" ]; then
        fail "$name: expected status $status, observed $observed; output: $output"
    elif [ -z "$expected" ] && [ -n "$output" ]; then
        fail "$name: expected no output, observed: $output"
    elif [ -n "$expected" ] && ! grep -q -F -- "$expected" <<<"$output"; then
        fail "$name: expected \"$expected\" in the output, observed: $output"
    elif [ "$seen_calls" != "$calls" ]; then
        fail "$name: expected apt-get calls \"$calls\", observed \"$seen_calls\""
    else
        ok "$name"
    fi
}

run_case "Debian, everything installed" "$(make_path debian-all fake_dpkg fake_apt fake_user)" 0 "" ""
run_case "Debian, normal user, freeglut3-dev missing" \
    "$(make_path debian-user fake_dpkg fake_missing fake_apt fake_user)" 1 \
    "sudo apt-get update && sudo apt-get install -y freeglut3-dev" ""
run_case "Debian, root, freeglut3-dev missing" \
    "$(make_path debian-root fake_dpkg fake_missing fake_apt fake_root)" 0 \
    "Installing missing Debian packages: freeglut3-dev" "apt-get update -q;apt-get install -y -q freeglut3-dev;"
run_case "no dpkg-query, build tools present" "$(make_path elsewhere fake_build_tools)" 0 \
    "Not a Debian-based system: skipping the package step" ""
run_case "no dpkg-query, no C++ compiler" "$(make_path elsewhere-bare)" 1 \
    "Missing: c++ (Debian/Ubuntu: g++, Fedora: gcc-c++, Arch: gcc, openSUSE: gcc-c++)" ""

[ "$failures" -eq 0 ]

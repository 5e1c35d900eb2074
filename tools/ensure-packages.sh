#!/usr/bin/env bash
# Makes sure the given Debian packages are there.
#
# On Debian and its derivatives (dpkg-query and apt-get exist) it installs
# whichever are missing: as root it runs apt-get itself (one update, then one
# install); otherwise it names the exact command to run and stops.
#
# On macOS it checks the build tools and names how to get any that is
# missing. Elsewhere it does not guess at another package manager. It says
# so in one line, checks only that the commands a package would bring are on
# PATH, and leaves the libraries to CMake, which names what it cannot find.
#   tools/ensure-packages.sh PACKAGE...
set -euo pipefail

# The command each Debian package brings, and the package that brings it on
# Fedora, Arch and openSUSE. Library packages have no command: CMake checks them.
command_of() {
    case $1 in
    cmake) echo "cmake|cmake|cmake|cmake" ;;
    g++) echo "c++|gcc-c++|gcc|gcc-c++" ;;
    make) echo "make|make|make|make" ;;
    xvfb) echo "Xvfb|xorg-x11-server-Xvfb|xorg-server-xvfb|xorg-x11-server-Xvfb" ;;
    xdotool) echo "xdotool|xdotool|xdotool|xdotool" ;;
    imagemagick) echo "import|ImageMagick|imagemagick|ImageMagick" ;;
    clang) echo "clang++|clang|clang|clang" ;;
    clang-tidy) echo "clang-tidy|clang-tools-extra|clang|clang-tools" ;;
    clang-format) echo "clang-format|clang-tools-extra|clang|clang-tools" ;;
    cppcheck) echo "cppcheck|cppcheck|cppcheck|cppcheck" ;;
    valgrind) echo "valgrind|valgrind|valgrind|valgrind" ;;
    *) echo "" ;;
    esac
}

# macOS: the compiler and make come with Apple's command line tools, CMake
# from Homebrew (or its own installer), GL and GLUT with the system.
if [ "$(uname -s 2>/dev/null)" = Darwin ]; then
    echo "macOS: no package step; the program uses the system's OpenGL and GLUT frameworks."
    missing=0
    for package in "$@"; do
        case $package in
        cmake) command=cmake advice="brew install cmake" ;;
        g++) command=c++ advice="xcode-select --install" ;;
        make) command=make advice="xcode-select --install" ;;
        *) continue ;; # Linux's libraries and tools: not needed on a Mac
        esac
        if ! command -v "$command" >/dev/null; then
            echo "Missing: $command; install it with: $advice" >&2
            missing=1
        fi
    done
    exit "$missing"
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "Not a Debian-based system: skipping the package step; CMake will look for what is installed."
    missing=0
    for package in "$@"; do
        IFS='|' read -r command fedora arch opensuse <<<"$(command_of "$package")"
        if [ -n "$command" ] && ! command -v "$command" >/dev/null; then
            echo "Missing: $command (Debian/Ubuntu: $package, Fedora: $fedora, Arch: $arch, openSUSE: $opensuse)" >&2
            missing=1
        fi
    done
    exit "$missing"
fi

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages of one set, only those missing:
#   build    building the program (what the CMake presets "app" and
#            "package" need: compiler, CMake and Ninja, Qt 6, libjpeg, xcb)
#   run      build, and what the program needs to run as intended: the
#            fonts its windows are drawn with and Qt's Wayland platform
#   package  build, what cpack needs beside it (dpkg-shlibdeps, file) and
#            the tools tools/package.sh checks the .deb with
#   test     build, and what the tests, the benchmarks and the fuzz targets
#            need (GoogleTest, Google Benchmark, xcb's DAMAGE and XTEST for
#            the start-up observer, clang with libFuzzer, the fonts the
#            windows are drawn with, and tesseract with Pillow and
#            rsvg-convert for the pictures' OCR check); the default
#   bench    test, and Xvfb, which bench/startup.sh starts the program on,
#            with python3-xlib for bench/pixel_poll.py
#   display  test, and what the display cases of tests/system use: Xvfb
#            (with xrdb) and the window managers openbox, xfwm4, icewm and
#            fluxbox, weston and sway with Qt's Wayland platform, xdotool,
#            xclip, python3-xlib, the session and accessibility buses with
#            Python's AT-SPI bindings, and Orca with speech-dispatcher
#   windows  what tools/windows.sh cross-builds and tests the Windows
#            program with: MinGW-w64 (posix threads), nasm, Debian's Qt as
#            host tools, dpkg-dev for the source packages, GoogleTest's
#            sources, Wine 64-bit on Xvfb with openbox, Wine's and the
#            program's fonts (and fontTools to name them as Windows does),
#            xdotool, xclip, python3-xlib, pefile to read the executables'
#            headers, NSIS and zip
# Runs apt-get as root, or through sudo, waiting for another package manager
# to finish (tools/apt.sh).
set -euo pipefail

build=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libjpeg-dev libxcb1-dev
)
case "${1:-test}" in
  build) packages=("${build[@]}") ;;
  run) packages=("${build[@]}" fonts-farsiweb fonts-wine fonts-liberation2 qt6-wayland) ;;
  package)
    packages=("${build[@]}" dpkg-dev file
      desktop-file-utils appstream lintian xvfb python3-xlib python3-pil) ;;
  test | bench | display)
    packages=("${build[@]}"
      libgtest-dev libgmock-dev libbenchmark-dev libxcb-damage0-dev libxcb-xtest0-dev
      clang libclang-rt-14-dev
      fonts-farsiweb fonts-wine fonts-liberation2 fonts-dejavu-core fonts-freefont-ttf
      tesseract-ocr tesseract-ocr-eng python3-pil librsvg2-bin)
    case "${1:-test}" in
      bench) packages+=(xvfb python3-xlib) ;;
      display) packages+=(
        xvfb x11-xserver-utils openbox xfwm4 icewm fluxbox weston sway qt6-wayland
        xdotool x11-utils xclip python3-xlib python3-pil
        dbus at-spi2-core python3-gi gir1.2-atspi-2.0 orca speech-dispatcher) ;;
    esac ;;
  windows)
    packages=(cmake ninja-build perl python3 qt6-base-dev qt6-base-dev-tools dpkg-dev
      g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      mingw-w64-x86-64-dev nasm wine wine64 xvfb openbox xdotool x11-utils xclip python3-xlib
      python3-pil python3-pefile python3-fonttools googletest fonts-wine fonts-farsiweb fonts-liberation2
      fonts-freefont-ttf nsis zip unzip) ;;
  *) echo "usage: $0 [build|run|package|test|bench|display|windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
# shellcheck source=tools/apt.sh
. "$(dirname "$0")/apt.sh"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12 and tests it under Wine:
#   1. installs what is missing (tools/install-deps.sh windows) and, for
#      Debian's source packages, a deb-src entry for Debian's own archive;
#   2. builds Qt's base module and libjpeg-turbo for x86_64-w64-mingw32,
#      static, from Debian's source packages, and GoogleTest from Debian's
#      googletest sources, each once into a cache outside the checkout
#      ($SHAFT_WINDOWS_CACHE, default ~/.cache/shaft-weight-windows), in a
#      folder named by a hash of its source version, options, toolchain and
#      compiler: a change of any of them builds it again, nothing else does.
#      Of the sources only their licence files stay, in that folder;
#   3. builds the program and its tests with the preset "windows"
#      (cmake/mingw-w64-x86_64.cmake) into build/windows;
#   4. runs the core tests and the window tests under Wine on Xvfb (ctest);
#   5. makes the installer and the portable zip (NSIS and zip);
#   6. checks the installer and the installed program in a fresh Wine prefix
#      (ctest's tests labelled "windows", tests/system/wine_checks.py).
# With a stage's name (deps, third-party, build, test, package, check) runs
# that stage alone. Exits non-zero on any failure.
set -euo pipefail
exec </dev/null
cd "$(dirname "$0")/.."
top=$(pwd)
. tools/apt.sh

jobs=$(nproc)
cache=${SHAFT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/shaft-weight-windows}
toolchain=$top/cmake/mingw-w64-x86_64.cmake
mingw=x86_64-w64-mingw32

# --- 1. packages and sources ------------------------------------------------

deps() {
  tools/install-deps.sh windows
  # apt-get source needs a deb-src entry; add one for Debian's archive
  # (the suites the machine's deb entries name) where none is there.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding deb-src entries for Debian's archive"
    $apt_sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt_get update -qq
  fi
}

# patches PACKAGE: our patches for the Windows build of a source package
# (tools/windows-patches/PACKAGE/*.patch), in order; none for most.
patches() {
  local found=(tools/windows-patches/"$1"/*.patch)
  [ -e "${found[0]}" ] && printf '%s\n' "${found[@]}"
  return 0
}

# source_name PACKAGE: the name of Debian's source package with our patches:
# PACKAGE-VERSION, and a hash of the patches when there are any. It names the
# unpacked sources' folder, and so a cache key made from it changes with
# either.
source_name() {
  local package=$1 version
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  [ -n "$version" ] || { echo "no source package $package" >&2; return 1; }
  if [ -n "$(patches "$package")" ]; then
    echo "$package-$version-$(patches "$package" | xargs -r cat | sha256sum | cut -c1-8)"
  else
    echo "$package-$version"
  fi
}

# unpack PACKAGE: unpacks Debian's source package (downloaded into $cache/src
# when it is not there) with our patches applied, and prints the folder.
unpack() {
  local package=$1 name version dsc dir patch
  name=$(source_name "$package")
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  mkdir -p "$cache/src"
  dsc=$cache/src/${package}_${version#*:}.dsc
  if [ ! -f "$dsc" ]; then
    (cd "$cache/src" && apt-get source --download-only -qq "$package=$version") >&2
  fi
  dir=$cache/src/$name
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
    for patch in $(patches "$package"); do
      patch -d "$dir" -p1 --quiet <"$patch"
    done
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# forget_source PACKAGE: removes its unpacked sources and the files
# downloaded for them (each .dsc and the files it lists).
forget_source() {
  local package=$1 dsc
  rm -rf "${cache:?}/src/$(source_name "$package")"
  for dsc in "$cache/src/$package"_*.dsc; do
    [ -f "$dsc" ] || continue
    awk '/^Files:/ { files = 1; next } /^[^ ]/ { files = 0 } files { print $3 }' "$dsc" |
      (cd "$cache/src" && xargs -r rm -f)
    rm -f "$dsc"
  done
  rmdir "$cache/src" 2>/dev/null || true
}

# --- 2. Qt, libjpeg-turbo and GoogleTest for Windows ------------------------

# Qt's base module: Core, Gui, Widgets and Test with the windows, offscreen
# and minimal platform plugins; what the program does not use is off.
# Debian's Qt is the host tools (moc, rcc, uic) at the same version.
qt_options=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  # Debian's source lacks the tablet header; the DirectWrite font database
  # links only with Direct2D, of which 1.1 is not needed.
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  # Each function in its own section, so the program's link drops what it
  # does not reach.
  -DCMAKE_C_FLAGS=-ffunction-sections\ -fdata-sections
  -DCMAKE_CXX_FLAGS=-ffunction-sections\ -fdata-sections
)
jpeg_options=(
  -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DWITH_JPEG8=OFF
  -DCMAKE_C_FLAGS=-ffunction-sections\ -fdata-sections
)
gtest_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF)

# key NAME VERSION OPTIONS...: the cache folder of a build of NAME.
key() {
  local name=$1
  shift
  printf '%s\n' "$@" "$(cat "$toolchain")" "$($mingw-g++-posix --version | head -1)" |
    sha256sum | cut -c1-12 | sed "s|^|$cache/$name-|"
}

# cmake_install NAME SOURCE VERSION OPTIONS...: configures, builds and
# installs SOURCE (a folder, or a command that prints one, run only when it
# is built) into its cache folder unless it is there; prints the prefix. The
# build folder goes once it is installed.
cmake_install() {
  local name=$1 source=$2 version=$3 prefix build
  shift 3
  prefix=$(key "$name" "$version" "$@")
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building $name for Windows into $prefix (once)" >&2
    [ -d "$source" ] || source=$($source) || return 1
    build=$prefix.build
    rm -rf "$prefix" "$build"
    cmake -G Ninja -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$prefix.log" 2>&1 &&
      cmake --build "$build" -j "$jobs" >>"$prefix.log" 2>&1 &&
      cmake --install "$build" >>"$prefix.log" 2>&1 ||
      { tail -40 "$prefix.log" >&2; echo "Building $name failed; see $prefix.log" >&2; return 1; }
    rm -rf "$build"
    touch "$prefix/.complete"
  fi
  echo "$prefix"
}

# debian_install NAME PACKAGE LICENCES OPTIONS...: cmake_install of Debian's
# source package PACKAGE with our patches. Its licence files (LICENCES, paths
# in the sources) are kept in the prefix's folder licences/, with the
# source's name (licences/source); then the sources go, since later runs
# need only the prefix.
debian_install() {
  local name=$1 package=$2 files=$3 prefix kept source file
  shift 3
  prefix=$(cmake_install "$name" "unpack $package" "$(source_name "$package")" "$@") || return 1
  kept=$prefix/licences
  if [ ! -f "$kept/source" ]; then
    source=$(unpack "$package") || return 1
    rm -rf "$kept"
    for file in $files; do
      mkdir -p "$kept/$(dirname "$file")"
      cp "$source/$file" "$kept/$file"
    done
    source_name "$package" >"$kept/source"
  fi
  forget_source "$package"
  echo "$prefix"
}

third_party() {
  local qt jpeg gtest
  jpeg=$(debian_install libjpeg-turbo libjpeg-turbo "LICENSE.md README.ijg" "${jpeg_options[@]}")
  gtest=$(cmake_install googletest /usr/src/googletest \
    "googletest-$(dpkg-query -W -f='${Version}' googletest)" "${gtest_options[@]}")
  qt=$(debian_install qtbase qt6-base "debian/copyright LICENSES/LGPL-3.0-only.txt LICENSES/GPL-3.0-only.txt" \
    "${qt_options[@]}")
  licences "$jpeg/licences" "$qt/licences"
  printf 'qt=%s\njpeg=%s\ngtest=%s\n' "$qt" "$jpeg" "$gtest" >"$cache/current"
}

# licences JPEG_LICENCES QT_LICENCES: the licences of what the program links
# in and installs beside it, one text file each, into $licences_dir: from
# the licence files kept of the sources (debian_install) and Debian's own.
licences_dir=$top/build/windows-licences
licences() {
  local jpeg=$1 qt=$2
  rm -rf "$licences_dir"
  mkdir -p "$licences_dir"
  { echo "Qt $(sed 's/^qt6-base-//; s/-[0-9a-f]\{8\}$//' "$qt/source"), base module, linked in statically."
    echo "Its sources: Debian's source package qt6-base; the copyright of each part:"
    echo; cat "$qt/debian/copyright"
    echo; cat "$qt/LICENSES/LGPL-3.0-only.txt"
    echo; cat "$qt/LICENSES/GPL-3.0-only.txt"; } >"$licences_dir/qt.txt"
  { echo "libjpeg-turbo $(sed 's/^libjpeg-turbo-//' "$jpeg/source"), linked in statically."
    echo; cat "$jpeg/LICENSE.md"; echo; cat "$jpeg/README.ijg"; } >"$licences_dir/libjpeg-turbo.txt"
  { echo "The Titr font (titr.ttf) of the FarsiWeb fonts, installed beside the program."
    echo; cat /usr/share/doc/fonts-farsiweb/copyright
    echo; cat /usr/share/common-licenses/GPL-2; } >"$licences_dir/titr.txt"
  { echo "The MinGW-w64 runtime and winpthreads, linked in statically; the GCC runtime"
    echo "libraries (libstdc++, libgcc) are linked under the GCC Runtime Library Exception."
    echo; cat /usr/share/doc/mingw-w64-common/copyright; } >"$licences_dir/mingw-w64.txt"
}

# --- 3. the program ----------------------------------------------------------

# The cache folders third_party made (or found), for the stages that follow.
prefixes() {
  third_party >/dev/null
  . "$cache/current"
}

build() {
  prefixes
  cmake --preset windows -DCMAKE_FIND_ROOT_PATH="$qt;$jpeg;$gtest" \
    -DSHAFT_THIRD_PARTY_LICENCES="$licences_dir" >/dev/null
  cmake --build --preset windows -j "$jobs"
}

# --- 4. tests under Wine ------------------------------------------------------

# The test programs under Wine; ctest starts their Wine session and ends it
# (tests/system/windows.cmake).
run_tests() {
  ctest --test-dir build/windows --label-exclude windows --output-on-failure
}

# --- 5. installer and zip -----------------------------------------------------

package() {
  local stage=$top/build/windows/stage version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
  rm -rf "$stage"
  cmake --install build/windows --prefix "$stage" >/dev/null
  makensis -V2 -DSTAGE="$stage" -DOUTFILE="$top/build/windows/ShaftWeight-$version-setup.exe" \
    build/windows/resources/windows/installer.nsi
  rm -rf "$top/build/windows/portable" "$top/build/windows/ShaftWeight-$version-portable.zip"
  mkdir -p "$top/build/windows/portable"
  cp -r "$stage" "$top/build/windows/portable/Shaft Weight"
  (cd "$top/build/windows/portable" && zip -qr9X "../ShaftWeight-$version-portable.zip" "Shaft Weight")
  ls -l build/windows/ShaftWeight-*
}

# --- 6. the installer and the installed program under Wine --------------------

# The checks labelled "windows" (tests/system/wine_checks.py), in their own
# Wine session; each check's PASS or FAIL line is shown.
check() {
  ctest --test-dir build/windows --label-regex '^windows$' --verbose
}

all() {
  deps
  build
  run_tests
  package
  check
}

case "${1:-all}" in
  all) all ;;
  build) build ;;
  test) run_tests ;;
  package) package ;;
  check) check ;;
  deps) deps ;;
  third-party) deps && third_party ;;
  *) echo "usage: $0 [deps|third-party|build|test|package|check]" >&2; exit 2 ;;
esac

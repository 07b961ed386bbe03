#!/usr/bin/env bash
# Builds the Debian package and checks it end to end:
#   1. installs what is missing of the build's packages and the checking
#      tools (tools/install-deps.sh package; no test toolchain);
#   2. Release build in build/package (preset "package") and cpack;
#   3. checks the .deb's contents: menu entry (desktop-file-validate), metainfo
#      (appstreamcli), lintian with no errors (warnings and infos printed);
#   4. installs the .deb on this machine with apt-get (again if already there),
#      runs /usr/bin/shaft-weight-list on a small list and compares what it
#      writes with the expected text, starts /usr/bin/shaft-weight on a fresh
#      X server (tests/system/session.py), checks its main window
#      (tools/check_window.py) and that it closes and exits cleanly.
# One PASS/FAIL line per check; exit status 1 if any check failed.
# Runs as root or through sudo, without a terminal (CI=true, no stdin); its
# apt-get calls wait for another package manager to finish (tools/apt.sh).
set -euo pipefail
exec </dev/null
cd "$(dirname "$0")/.."
top=$(pwd)
. tools/apt.sh

tools/install-deps.sh package

failed=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failed=1; }
# check DESCRIPTION COMMAND...: runs the command, its output indented below.
check() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$what"; else fail "$what"; fi
  [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/    /'
}

echo "=== build"
cmake --preset package >/dev/null
cmake --build --preset package -j2
rm -f build/package/*.deb
cpack --preset package
deb=build/package/shaft-weight_1.0_amd64.deb
[ -f "$deb" ] || { fail "cpack made $deb"; exit 1; }
pass "cpack made $deb ($(du -k "$deb" | cut -f1) KiB)"

echo "=== package contents"
app_id=example.koldan.ShaftWeight
root=build/package/deb-root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
expected=(usr/bin/shaft-weight usr/bin/shaft-weight-list
  "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  usr/share/man/man1/shaft-weight.1.gz usr/share/man/man1/shaft-weight-list.1.gz
  usr/share/doc/shaft-weight/copyright usr/share/doc/shaft-weight/changelog.gz)
for size in 32 48 64 96 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
absent=()
for f in "${expected[@]}"; do [ -f "$root/$f" ] || absent+=("$f"); done
if [ ${#absent[@]} -eq 0 ]; then pass "the package holds all ${#expected[@]} expected files"
else fail "missing from the package: ${absent[*]}"; fi
check "icon PNGs have the size of their folder" /usr/bin/python3 -c '
import sys
from PIL import Image
bad = [p for p in sys.argv[1:] if Image.open(p).size != (int(p.split("/")[-3].split("x")[0]),) * 2]
sys.exit(", ".join(bad) or None)' "$root"/usr/share/icons/hicolor/*x*/apps/$app_id.png
check "desktop-file-validate $app_id.desktop" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check "appstreamcli validate --no-net $app_id.metainfo.xml" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
# No tag is suppressed: the CPack build gives lintian nothing false to report.
check "lintian: no errors (warnings and infos shown)" \
  lintian --allow-root --fail-on error --display-info "$deb"

echo "=== installed program"
# --reinstall: a second run replaces the package of the first with this build.
if apt_get install -y -qq --reinstall "./$deb" >build/package/apt.log 2>&1
then pass "apt-get install ./$deb"
else fail "apt-get install ./$deb"; sed 's/^/    /' build/package/apt.log; exit 1; fi
check "installed shaft-weight is $(dpkg-query -W -f='${Version}' shaft-weight) from this build" \
  cmp "$root/usr/bin/shaft-weight" /usr/bin/shaft-weight
desktop=/usr/share/applications/$app_id.desktop
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
check "the menu entry's Exec=$exec_cmd is /usr/bin/shaft-weight" \
  test "$(command -v "$exec_cmd")" = /usr/bin/shaft-weight
check "man shaft-weight finds the manual page" man -w shaft-weight
check "man shaft-weight-list finds the manual page" man -w shaft-weight-list

# list_check NAME STATUS EXPECTED_OUTPUT EXPECTED_ERRORS [ARGUMENT...]: runs
# the installed list command on tests/list/NAME.csv (standard input) and
# compares its output, standard error and exit status with the expected.
list_check() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 out err status=0
  shift 4
  out=$(mktemp) err=$(mktemp)
  LC_ALL=C.UTF-8 /usr/bin/shaft-weight-list "$@" <"tests/list/$name.csv" >"$out" 2>"$err" || status=$?
  if [ "$status" = "$want_status" ] && cmp -s "$out" "$want_out" && cmp -s "$err" "$want_err"; then
    pass "installed shaft-weight-list${*:+ $*} < $name.csv: the expected list, exit status $status"
  else
    fail "installed shaft-weight-list${*:+ $*} < $name.csv: exit status $status (expected $want_status)"
    diff "$want_out" "$out" | sed 's/^/    /' || true
    diff "$want_err" "$err" | sed 's/^/    /' || true
  fi
  rm -f "$out" "$err"
}
list_check wall 0 tests/list/wall.weighed.csv /dev/null
list_check inside-comma 0 tests/list/inside-comma.weighed.csv /dev/null --decimal-separator ,
list_check bad 1 tests/list/bad.weighed.csv tests/list/bad.errors.txt

# installed_window: in a fresh X session (tests/system/session.py), starts
# the installed program, checks its main window (tools/check_window.py asks
# it to close), and waits for it to exit; its status, PASS/FAIL lines.
installed_window() {
  local app status= out
  out=$(mktemp)
  QT_QPA_PLATFORM=xcb /usr/bin/shaft-weight >"$out" 2>&1 &
  app=$!
  /usr/bin/python3 tools/check_window.py "Shaft Weight" 342x415 "$wm_class" build/package/installed-window.png ||
    status=1
  local code=0
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || { wait "$app" || code=$?; break; }
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then echo "FAIL: shaft-weight still running 10 s after the close request"; status=1
  elif [ "$code" = 0 ]; then echo "PASS: shaft-weight closed and exited with status 0"
  else echo "FAIL: shaft-weight exited with status $code"; status=1; fi
  [ ! -s "$out" ] || { echo "    program output:"; sed 's/^/    /' "$out"; }
  rm -f "$out"
  return "${status:-0}"
}
export -f installed_window
export wm_class
/usr/bin/python3 tests/system/session.py --server bare --size 1024x768 --no-buses -- bash -c installed_window ||
  failed=1

if [ "$failed" = 0 ]; then echo "=== all package checks passed: $top/$deb"
else echo "=== some package checks FAILED"; fi
exit "$failed"

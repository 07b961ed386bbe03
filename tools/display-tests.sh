#!/usr/bin/env bash
# The windows where people use them: on X11 with a window manager, and on
# Wayland. Installs what is missing (tools/install-deps.sh display), builds
# the program and tests/display in build/dev, then:
#   X11      for each screen and scale below: a fresh Xvfb, openbox, a
#            session bus with the accessibility bus; tools/display_checks.py
#            uses the program as a person would and reads what the X server
#            sees (properties, frames, clipboard, accessibility bus), the
#            brochure's placement again on fresh starts, and at scales 1
#            and 2 the brochure's pictures read back from the screen (OCR,
#            each label once, tools/ocr_check.py's rules); then display_tests
#            asks each window to maximise from inside the program
#   Wayland  weston's headless backend at scales 1 and 2: display_tests with
#            Qt's Wayland platform and the client's protocol log, which must
#            show each dialog given the main window as parent and each
#            maximise request answered and undone; the program itself starts
#            natively and keeps running
# Screenshots and logs go to build/display/. One PASS/FAIL line per check;
# exit status 1 if any failed. Runs without a terminal (CI).
set -uo pipefail
exec </dev/null
cd "$(dirname "$0")/.."
tools/install-deps.sh display || exit 1

cmake --preset dev >/dev/null &&
  cmake --build --preset dev -j "$(nproc)" --target shaft-weight display_tests || exit 1
program=$PWD/build/dev/app/shaft-weight
tests=$PWD/build/dev/tests/display_tests
out=$PWD/build/display
rm -rf "$out"
mkdir -p "$out"

failed=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failed=1; }

tmp=$(mktemp -d)
mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS DISPLAY
helpers=()
stop_helpers() {
  [ ${#helpers[@]} -eq 0 ] || kill "${helpers[@]}" 2>/dev/null
  wait "${helpers[@]}" 2>/dev/null
  helpers=()
}
trap 'stop_helpers; pkill -u "$(id -u)" -x xclip 2>/dev/null; rm -rf "$tmp"' EXIT

# x11_session WxH: a fresh Xvfb at that size with openbox managing it, and a
# session bus with the accessibility bus, in this shell's environment.
x11_session() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; return 1; }
  export DISPLAY=:$(cat "$tmp/display")
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$tmp/bus" 4>"$tmp/bus.pid" || return 1
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus")
  export DBUS_SESSION_BUS_ADDRESS
  helpers+=("$(cat "$tmp/bus.pid")")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  helpers+=($!)
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# screen, scale, fresh starts of the brochure's placement check, and whether
# the brochure's pictures are read back from the screen
x11_cases=(
  "1920x1080 1 2 read"
  "1920x1080 1.25 3 -"
  "1920x1080 1.75 4 -"
  "1920x1080 2 4 read"
  "1366x768 1.25 4 -"
  "1366x768 1.5 3 -"
  "1280x720 2 3 -"
)
for case in "${x11_cases[@]}"; do
  read -r size scale runs read <<<"$case"
  echo "=== X11 with openbox, $size at $scale"
  if ! x11_session "$size"; then fail "Xvfb at $size started"; stop_helpers; continue; fi
  pictures=(); [ "$read" = read ] && pictures=(--read-pictures)
  /usr/bin/python3 tools/display_checks.py "$program" "$scale" "$out/x11-$size-$scale" --runs "$runs" \
    ${pictures[@]+"${pictures[@]}"} || failed=1
  if QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$tests" >"$out/x11-$size-$scale/display_tests.log" 2>&1; then
    pass "display_tests on X11, $size at $scale"
  else
    fail "display_tests on X11, $size at $scale"
    grep -E 'FAILED|Failure|Which|Expected' "$out/x11-$size-$scale/display_tests.log" | sed 's/^/    /'
  fi
  stop_helpers
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON
done

for scale in 1 2; do
  echo "=== Wayland (weston, headless), scale $scale"
  socket=shaft-weight-test-$scale
  weston --backend=headless-backend.so --width=1920 --height=1080 --scale="$scale" \
    --socket="$socket" --idle-time=0 >"$out/weston-$scale.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
  if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then fail "weston started"; stop_helpers; continue; fi
  log=$out/wayland-$scale-display_tests
  if WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$tests" >"$log.txt" 2>"$log.protocol"; then
    pass "display_tests on Wayland at scale $scale: $(grep -c '^\[       OK' "$log.txt") tests passed"
  else
    fail "display_tests on Wayland at scale $scale"
    grep -E 'FAILED|Failure|Which|Expected' "$log.txt" | sed 's/^/    /'
    grep -iE 'error|protocol' "$log.protocol" | grep -v ' -> \| <- ' | head -5 | sed 's/^/    /'
  fi
  # What the compositor was asked: both dialogs parented to the main window's
  # toplevel, and each maximise request undone.
  main_toplevel=$(grep -m1 -o 'xdg_surface@[0-9]*\.get_toplevel(new id xdg_toplevel@[0-9]*)' "$log.protocol" |
    grep -o 'xdg_toplevel@[0-9]*')
  parented=$(grep -c "set_parent($main_toplevel)" "$log.protocol")
  maximised=$(grep -c '\.set_maximized()' "$log.protocol")
  undone=$(grep -c '\.unset_maximized()' "$log.protocol")
  if [ -n "$main_toplevel" ] && [ "$parented" -ge 2 ]; then
    pass "the brochure and the error box are given $main_toplevel (the main window) as parent ($parented)"
  else fail "dialogs parented to the main window (main ${main_toplevel:-not found}, $parented set_parent)"; fi
  if [ "$maximised" -ge 3 ] && [ "$undone" -eq "$maximised" ]; then
    pass "each of the $maximised maximise requests is answered and undone (unset_maximized)"
  else fail "maximise requests undone ($maximised set_maximized, $undone unset_maximized)"; fi
  WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$program" >"$out/wayland-$scale-program.log" 2>&1 &
  app=$!
  sleep 3
  if kill -0 "$app" 2>/dev/null; then pass "the program runs natively on Wayland at scale $scale"
  else fail "the program on Wayland at scale $scale"; sed 's/^/    /' "$out/wayland-$scale-program.log"; fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  stop_helpers
done

if [ "$failed" = 0 ]; then echo "=== all display checks passed ($out)"
else echo "=== some display checks FAILED ($out)"; fi
exit "$failed"

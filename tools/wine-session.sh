# shellcheck shell=bash
# Sourced by tools/windows.sh with a folder: starts, in the caller's shell,
#   - a fresh Xvfb ($WINE_SCREEN, default 1920x1080) with openbox managing
#     it (DISPLAY), which the wineserver needs from its start;
#   - a fresh 64-bit Wine prefix in that folder (WINEPREFIX), set up like a
#     Windows machine: Wine's own fonts (Tahoma, MS Sans Serif, ...) in its
#     Fonts folder, and for the fonts Windows has and Wine lacks (Times New
#     Roman, Arial, Microsoft Sans Serif) the metric-compatible Liberation
#     fonts renamed to them (tools/windows_fonts.py); no Mono or Gecko
#     asked for, no debugger started on a crash.
# Everything it started ends when the caller's shell exits.
wine_prefix=$1
wine_tmp=$(mktemp -d)
wine_helpers=()
wine_session_end() {
  WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
  [ ${#wine_helpers[@]} -eq 0 ] || kill "${wine_helpers[@]}" 2>/dev/null || true
  wait "${wine_helpers[@]}" 2>/dev/null || true
  rm -rf "$wine_tmp"
}
trap wine_session_end EXIT

Xvfb -displayfd 3 -screen 0 "${WINE_SCREEN:-1920x1080}x24" -nolisten tcp 3>"$wine_tmp/display" 2>"$wine_tmp/xvfb.log" &
wine_helpers+=($!)
for _ in $(seq 100); do [ -s "$wine_tmp/display" ] && break; sleep 0.1; done
[ -s "$wine_tmp/display" ] || { cat "$wine_tmp/xvfb.log" >&2; return 1; }
export DISPLAY=:$(cat "$wine_tmp/display")
openbox --sm-disable >"$wine_tmp/openbox.log" 2>&1 &
wine_helpers+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

export WINEPREFIX=$wine_prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d'
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
wine wineboot --init >"$wine_tmp/wineboot.log" 2>&1 || { cat "$wine_tmp/wineboot.log" >&2; return 1; }
wineserver -w
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
cp /usr/share/wine/fonts/* "$fonts/"
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/windows_fonts.py" "$fonts"
# Windows draws symbols such as U+2400 from Segoe UI Symbol; FreeSans has them.
cp /usr/share/fonts/truetype/freefont/FreeSans.ttf "$fonts/"
wineserver -w

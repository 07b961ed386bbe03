#!/usr/bin/python3
"""Checks the program's main window on a running X server, then closes it.

Data flow: tools/package.sh starts the installed program on a fresh Xvfb and
calls this with the window title, the expected client size, the expected
WM_CLASS class (the desktop entry's StartupWMClass) and a screenshot path.
It waits for the mapped top-level window of that title, compares its size,
WM_CLASS and the icon sizes it carries as it maps, grabs its pixels into the
screenshot (PNG), checks the picture is not blank, and asks the window to
close with WM_DELETE_WINDOW, as a window manager's close button does. One line per check; exit status 1 on a failure.

Usage: check_window.py TITLE WIDTHxHEIGHT WM_CLASS SCREENSHOT.png
"""
import sys
import time

from PIL import Image
from Xlib import X, Xatom, display, protocol

SIZE_SLACK = 2        # pixels either way for "about" the layout's client size
WAIT_SECONDS = 30


def title_of(d, window):
    utf8 = d.intern_atom('UTF8_STRING')
    prop = window.get_full_property(d.intern_atom('_NET_WM_NAME'), utf8)
    if prop is not None:
        return prop.value.decode('utf-8', 'replace')
    prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
    if prop is not None:
        value = prop.value
        return value.decode('latin-1') if isinstance(value, bytes) else str(value)
    return None


def find_window(d, title):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        for window in d.screen().root.query_tree().children:
            if title_of(d, window) == title and window.get_attributes().map_state == X.IsViewable:
                return window
        time.sleep(0.2)
    return None


def report(ok, text):
    print(('PASS: ' if ok else 'FAIL: ') + text, flush=True)
    return ok


def main():
    title, size, wm_class, shot = sys.argv[1:5]
    want_w, want_h = (int(n) for n in size.split('x'))
    d = display.Display()
    window = find_window(d, title)
    if not report(window is not None, f'window "{title}" maps'):
        return 1
    ok = True

    geometry = window.get_geometry()
    w, h = geometry.width, geometry.height
    ok &= report(abs(w - want_w) <= SIZE_SLACK and abs(h - want_h) <= SIZE_SLACK,
                 f'client size {w} x {h} (layout {want_w} x {want_h})')

    instance_class = window.get_wm_class()
    ok &= report(instance_class is not None and instance_class[1] == wm_class,
                 f'WM_CLASS {instance_class} matches StartupWMClass={wm_class}')

    # read as soon as the window maps: what the window manager sees then
    icon = window.get_full_property(d.intern_atom('_NET_WM_ICON'), Xatom.CARDINAL)
    sizes = []
    values = list(icon.value) if icon is not None else []
    while len(values) >= 2 and values[0] * values[1] <= len(values) - 2:
        sizes.append((values[0], values[1]))
        values = values[2 + values[0] * values[1]:]
    ok &= report((128, 128) in sizes and (32, 32) in sizes and not values,
                 f'_NET_WM_ICON set when the window maps, sizes {sizes}')

    time.sleep(1.0)  # let the first paint land before the grab
    raw = window.get_image(0, 0, w, h, X.ZPixmap, 0xffffffff)
    image = Image.frombytes('RGB', (w, h), raw.data, 'raw', 'BGRX')
    image.save(shot)
    colours = image.getcolors(maxcolors=w * h)
    most = max(count for count, _ in colours)
    ok &= report(len(colours) >= 16 and most < 0.8 * w * h,
                 f'screenshot {shot} is not blank ({len(colours)} colours, '
                 f'commonest {100 * most // (w * h)} % of pixels)')

    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    d.flush()
    report(True, 'asked the window to close (WM_DELETE_WINDOW)')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Checks the program's windows as an X server with a window manager sees them.

Only tools/wine_checks.py uses this now, for the Windows program under Wine;
it goes with those checks when they join tests/system, whose display cases
(display_checks.py there) check the Linux program.

Data flow: tools/display-tests.sh starts Xvfb at a screen size, a window
manager (openbox), a session bus with the accessibility bus, and calls this
with the program and a scale. It starts the program at that scale
(QT_SCALE_FACTOR), uses it through xdotool as a person would (clicks, typing,
Ctrl+C, the window manager's close and maximise requests), and reads the
server's side: X properties (WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE,
_NET_WM_STATE, _MOTIF_WM_HINTS, WM_NORMAL_HINTS, _NET_WM_ALLOWED_ACTIONS,
_NET_FRAME_EXTENTS, _NET_WORKAREA, _NET_WM_ICON), window geometry with the frame, the
clipboard (xclip) and the accessibility bus (AT-SPI). Screenshots of each
window go to the output folder. The first run checks everything; further
runs (--runs) start the program afresh and check the brochure's placement
again, since the window manager's timing differs from start to start.
With --read-pictures (at a whole scale), a last start steps through the
brochure's sample pictures with its up arrow and reads each enlarged picture
back from the screen, each label once (tools/ocr_check.py's rules): at least
90 % of each picture's words must be read.

One PASS/FAIL line per check; exit status 1 on a failure.

Usage: display_checks.py PROGRAM SCALE OUTDIR [--runs N] [--read-pictures]
"""
import argparse
import os
import subprocess
import sys
import time

from PIL import Image
from Xlib import X, Xatom, display, protocol

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PICTURES = os.path.join(TOP, 'resources', 'pictures')
MAIN_TITLE = 'Shaft Weight'
BROCHURE_TITLE = 'Resume'
MAIN_CLIENT = (342, 415)     # logical pixels, fixed
BROCHURE_OUTER = (598, 425)  # logical pixels, frame included
SLACK = 3                    # device pixels of rounding at fractional scales

# _MOTIF_WM_HINTS bits
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 2, 4, 8, 16, 32
MWM_DECOR_MENU, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 16, 32, 64

failures = 0


def report(ok, text):
    global failures
    print(('PASS: ' if ok else 'FAIL: ') + text, flush=True)
    if not ok:
        failures += 1
    return ok


class Screen:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root

    def atom(self, name):
        return self.d.intern_atom(name)

    def name(self, atom):
        return self.d.get_atom_name(atom)

    def prop(self, window, name, kind=X.AnyPropertyType):
        value = window.get_full_property(self.atom(name), kind)
        return list(value.value) if value is not None else None

    def title(self, window):
        value = window.get_full_property(self.atom('_NET_WM_NAME'), self.atom('UTF8_STRING'))
        if value is not None:
            return value.value.decode('utf-8', 'replace')
        value = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        if value is None:
            return None
        return value.value.decode('latin-1') if isinstance(value.value, bytes) else str(value.value)

    def clients(self):
        ids = self.prop(self.root, '_NET_CLIENT_LIST') or []
        return [self.d.create_resource_object('window', i) for i in ids]

    def find(self, title, pid=None, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for window in self.clients():
                try:
                    if self.title(window) != title:
                        continue
                    if pid is not None and (self.prop(window, '_NET_WM_PID') or [None])[0] != pid:
                        continue
                    if window.get_attributes().map_state == X.IsViewable:
                        return window
                except Exception:  # gone while looking
                    continue
            time.sleep(0.1)
        return None

    def workarea(self):
        area = self.prop(self.root, '_NET_WORKAREA')
        return tuple(area[:4])

    def client_rect(self, window):
        geometry = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, geometry.width, geometry.height)

    def frame_rect(self, window):
        x, y, w, h = self.client_rect(window)
        left, right, top, bottom = self.prop(window, '_NET_FRAME_EXTENTS') or (0, 0, 0, 0)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def settled_frame(self, window, seconds=3.0):
        """The frame once it has not changed for half a second."""
        last, since = None, time.monotonic()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            now = (self.client_rect(window), tuple(self.prop(window, '_NET_FRAME_EXTENTS') or ()))
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= 0.5:
                break
            time.sleep(0.05)
        return self.frame_rect(window)

    def send_state(self, window, action, first, second=0):
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom('_NET_WM_STATE'),
            data=(32, [action, self.atom(first), self.atom(second) if second else 0, 1, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def close(self, window):
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom('WM_PROTOCOLS'),
            data=(32, [self.atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.d.flush()

    def shot(self, window, path):
        """The window's client area as the screen shows it (the part on it)."""
        x, y, w, h = self.client_rect(window)
        screen = self.root.get_geometry()
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, screen.width), min(y + h, screen.height)
        raw = self.root.get_image(left, top, right - left, bottom - top, X.ZPixmap, 0xffffffff)
        Image.frombytes('RGB', (right - left, bottom - top), raw.data, 'raw', 'BGRX').save(path)


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah


def corner_inside(rect, area):
    x, y, _, _ = rect
    ax, ay, aw, ah = area
    return ax <= x < ax + aw and ay <= y < ay + ah


def set_clipboard(path):
    """xclip stays behind as the clipboard's owner until another takes it:
    it must not hold our output open."""
    subprocess.run(['xclip', '-selection', 'clipboard', '-i', path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def xdotool(*args):
    subprocess.run(['xdotool', *map(str, args)], check=True)


class Program:
    """The program under test, clicked at logical points of its windows."""

    def __init__(self, screen, path, scale):
        self.s = screen
        self.scale = scale
        env = dict(os.environ, QT_QPA_PLATFORM='xcb', QT_SCALE_FACTOR=str(scale))
        self.process = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def click(self, window, x, y, repeat=1):
        cx, cy, _, _ = self.s.client_rect(window)
        xdotool('mousemove', '--sync', cx + round(x * self.scale), cy + round(y * self.scale))
        xdotool('click', '--repeat', repeat, '--delay', 80, 1)

    def drag(self, window, x0, x1, y):
        cx, cy, _, _ = self.s.client_rect(window)
        xdotool('mousemove', '--sync', cx + round(x0 * self.scale), cy + round(y * self.scale))
        xdotool('mousedown', 1)
        for step in range(1, 6):
            xdotool('mousemove', '--sync', cx + round((x0 + (x1 - x0) * step / 5) * self.scale),
                    cy + round(y * self.scale))
        xdotool('mouseup', 1)

    def type_into(self, window, x, y, text):
        self.click(window, x, y)
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', 20, text)

    def end(self, main):
        self.s.close(main)
        try:
            status = self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return report(False, 'the program ends when its main window is closed')
        report(status == 0, f'closing the main window ends the program with status {status}')
        output = self.process.stdout.read().decode('utf-8', 'replace').strip()
        if output:
            print('    program output:\n    ' + output.replace('\n', '\n    '))


def check_frame_hints(s, window, what, fixed):
    mwm = s.prop(window, '_MOTIF_WM_HINTS') or [0, 0, 0]
    functions, decorations = mwm[1], mwm[2]
    wanted = MWM_FUNC_MOVE | MWM_FUNC_CLOSE | (0 if fixed else MWM_FUNC_RESIZE)
    report(functions == wanted and not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE)
           and decorations & MWM_DECOR_MENU,
           f'{what}: Motif hints offer move{"" if fixed else ", resize"} and close, a window menu, '
           f'no minimise or maximise (functions {functions:#x}, decorations {decorations:#x})')
    actions = [s.name(a) for a in s.prop(window, '_NET_WM_ALLOWED_ACTIONS') or []]
    if fixed:
        hints = window.get_wm_normal_hints()
        report(hints is not None and (hints.min_width, hints.min_height) == (hints.max_width, hints.max_height) > (0, 0),
               f'{what}: WM_NORMAL_HINTS fix the size ({hints.min_width} x {hints.min_height})')
        report(not any('MAXIMIZE' in a or a.endswith('_RESIZE') for a in actions),
               f'{what}: the window manager offers neither maximise nor resize '
               f'(_NET_WM_ALLOWED_ACTIONS: {", ".join(a.replace("_NET_WM_ACTION_", "") for a in actions)})')


def check_icon(s, window, scale):
    """_NET_WM_ICON: every picture of the icon once, unchanged (the 256 and
    192 px ones only above a scale of 1)."""
    data = s.prop(window, '_NET_WM_ICON') or []
    given = []
    at = 0
    while at + 2 <= len(data):
        width, height = data[at], data[at + 1]
        pixels = data[at + 2:at + 2 + width * height]
        at += 2 + width * height
        picture = Image.open(os.path.join(PICTURES, f'app_icon_{width}.png')).convert('RGBA') \
            if os.path.exists(os.path.join(PICTURES, f'app_icon_{width}.png')) else None
        same = picture is not None and picture.size == (width, height) and len(pixels) == width * height
        if same:
            # alpha exactly, colour where opaque (Qt keeps colour premultiplied)
            for value, (r, g, b, a) in zip(pixels, picture.getdata()):
                if (value >> 24) != a or (a == 255 and (value & 0xffffff) != (r << 16 | g << 8 | b)):
                    same = False
                    break
        given.append(f'{width}' + ('' if same else ' (differs from its picture)'))
    want = [str(n) for n in ([256, 192, 128, 96, 64, 48, 32] if scale > 1 else [128, 96, 64, 48, 32])]
    report(given == want, f'main window: _NET_WM_ICON gives each picture of the icon once, '
                          f'unchanged ({", ".join(given)} px; {len(data) * 4} bytes)')


def check_dialog(s, window, main, what):
    transient = s.prop(window, 'WM_TRANSIENT_FOR')
    report(transient == [main.id], f'{what}: WM_TRANSIENT_FOR is the main window ({transient} vs {main.id})')
    types = [s.name(a) for a in s.prop(window, '_NET_WM_WINDOW_TYPE') or []]
    report(types[:1] == ['_NET_WM_WINDOW_TYPE_DIALOG'], f'{what}: typed as a dialog ({types})')
    states = [s.name(a) for a in s.prop(window, '_NET_WM_STATE') or []]
    report('_NET_WM_STATE_MODAL' in states, f'{what}: modal ({states})')


def check_brochure_place(s, brochure, scale, area, what):
    frame = s.settled_frame(brochure)
    want = (round(BROCHURE_OUTER[0] * scale), round(BROCHURE_OUTER[1] * scale))
    fits = want[0] <= area[2] and want[1] <= area[3]
    if fits:
        report(abs(frame[2] - want[0]) <= SLACK and abs(frame[3] - want[1]) <= SLACK,
               f'{what}: outer size {frame[2]} x {frame[3]}, its own {want[0]} x {want[1]}')
        report(inside(frame, area), f'{what}: frame {frame} within the available area {area}')
    else:
        report(frame[2] <= area[2] and frame[3] <= area[3] and inside(frame, area),
               f'{what}: too large for the screen, shrunk to frame {frame} within the available area {area}')
    return frame


def start(s, path, scale, what):
    """The program started afresh and its main window, once mapped."""
    program = Program(s, path, scale)
    main = s.find(MAIN_TITLE, program.process.pid)
    if not report(main is not None, f'{what}main window "{MAIN_TITLE}" maps'):
        program.process.kill()
        return None, None
    return program, main


def full_run(s, path, scale, out):
    area = s.workarea()
    program, main = start(s, path, scale, '')
    if main is None:
        return
    frame = s.settled_frame(main)
    client = s.client_rect(main)
    want = (round(MAIN_CLIENT[0] * scale), round(MAIN_CLIENT[1] * scale))
    report(abs(client[2] - want[0]) <= SLACK and abs(client[3] - want[1]) <= SLACK,
           f'main window: client {client[2]} x {client[3]}, its own {want[0]} x {want[1]}')
    types = [s.name(a) for a in s.prop(main, '_NET_WM_WINDOW_TYPE') or []]
    report(types == ['_NET_WM_WINDOW_TYPE_NORMAL'] and s.prop(main, 'WM_TRANSIENT_FOR') is None,
           f'main window: a normal window, transient for none ({types})')
    check_frame_hints(s, main, 'main window', fixed=True)
    check_icon(s, main, scale)
    if frame[2] <= area[2] and frame[3] <= area[3]:
        report(inside(frame, area), f'main window: frame {frame} within the available area {area}')
    else:
        report(corner_inside(frame, area),
               f'main window: taller or wider than the screen, its title bar on it (frame {frame}, area {area})')
    # The window manager's maximise request leaves the fixed window as it is.
    s.send_state(main, 1, '_NET_WM_STATE_MAXIMIZED_VERT', '_NET_WM_STATE_MAXIMIZED_HORZ')
    time.sleep(0.8)
    report(s.client_rect(main)[2:] == client[2:], 'main window: a maximise request leaves its size')
    s.shot(main, os.path.join(out, 'main.png'))

    # The result, selected with the mouse and copied.
    program.type_into(main, 150, 154, '100')
    xdotool('key', 'Tab')
    xdotool('type', '80')
    xdotool('key', 'Tab')
    xdotool('type', '1000')
    program.click(main, 300, 180)  # Calc.
    time.sleep(0.5)
    set_clipboard('/dev/null')
    program.click(main, 270, 245, repeat=2)
    time.sleep(0.3)
    xdotool('key', 'ctrl+c')
    time.sleep(0.3)
    copied = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True).stdout
    report(copied == b'22.2 kg', f'a double click on the result and Ctrl+C copy it: {copied!r}')
    s.shot(main, os.path.join(out, 'main-result-selected.png'))
    program.click(main, 150, 154)  # back into a box: the result's selection goes
    program.drag(main, 262, 330, 245)
    time.sleep(0.3)
    xdotool('key', 'ctrl+c')
    time.sleep(0.3)
    copied = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True).stdout
    report(copied == b'22.2 kg', f'a drag over the result and Ctrl+C copy it: {copied!r}')

    # The brochure: modal, transient for the main window, at its own size.
    program.click(main, 308, 32)  # KOLDAN
    brochure = s.find(BROCHURE_TITLE, program.process.pid)
    if report(brochure is not None, f'brochure "{BROCHURE_TITLE}" maps'):
        check_dialog(s, brochure, main, 'brochure')
        check_frame_hints(s, brochure, 'brochure', fixed=False)
        first = check_brochure_place(s, brochure, scale, area, 'brochure, first showing')
        s.shot(brochure, os.path.join(out, 'brochure.png'))
        s.send_state(brochure, 1, '_NET_WM_STATE_MAXIMIZED_VERT', '_NET_WM_STATE_MAXIMIZED_HORZ')
        time.sleep(1.0)
        after = s.settled_frame(brochure)
        states = [s.name(a) for a in s.prop(brochure, '_NET_WM_STATE') or []]
        report(after == first and not any('MAXIMIZED' in a for a in states),
               f'brochure: a maximise request is undone, frame {after} (was {first})')
        s.close(brochure)
        time.sleep(0.5)
        program.click(main, 308, 32)
        again = s.find(BROCHURE_TITLE, program.process.pid)
        if report(again is not None, 'brochure maps again'):
            frame = s.settled_frame(again)
            report(frame[:2] == first[:2] and all(abs(a - b) <= SLACK for a, b in zip(frame[2:], first[2:])),
                   f'brochure, second showing: frame {frame}, as the first {first}')
            s.close(again)
            time.sleep(0.5)

    # The error box: from a pasted density holding a NUL, announced as an
    # alert with the whole message.
    with open(os.path.join(out, 'paste.txt'), 'wb') as f:
        f.write(b'78\x0050')
    set_clipboard(os.path.join(out, 'paste.txt'))
    program.click(main, 156, 119)
    xdotool('key', 'ctrl+a')
    xdotool('key', 'ctrl+v')
    program.click(main, 300, 180)
    box = s.find('shaft-weight', program.process.pid)
    if report(box is not None, 'error box "shaft-weight" maps'):
        check_dialog(s, box, main, 'error box')
        check_frame_hints(s, box, 'error box', fixed=True)
        frame = s.settled_frame(box)
        report(inside(frame, area), f'error box: frame {frame} within the available area {area}')
        alert = accessible_alert()
        want = "'78\u240050' is not a valid integer value."
        report(alert == ('Shaft Weight', want),
               f'accessibility bus: the program is "Shaft Weight" and the box an alert saying {want!r} '
               f'(seen: {alert!r})')
        s.shot(box, os.path.join(out, 'error-box.png'))
        xdotool('key', 'Return')
        time.sleep(0.5)
        report(s.find('shaft-weight', program.process.pid, seconds=0.5) is None, 'OK closes the error box')
    program.end(main)


def accessible_alert():
    """The program's name on the accessibility bus and the alert's description."""
    try:
        import gi
        gi.require_version('Atspi', '2.0')
        from gi.repository import Atspi
    except (ImportError, ValueError) as error:
        return f'no AT-SPI bindings: {error}'
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            for j in range(app.get_child_count()):
                child = app.get_child_at_index(j)
                if child is not None and child.get_role() == Atspi.Role.ALERT:
                    return (app.get_name(), child.get_description())
        time.sleep(0.3)
    return None


def placement_run(s, path, scale, run):
    area = s.workarea()
    program, main = start(s, path, scale, f'run {run}: ')
    if main is None:
        return
    program.click(main, 308, 32)
    brochure = s.find(BROCHURE_TITLE, program.process.pid)
    if report(brochure is not None, f'run {run}: brochure maps'):
        check_brochure_place(s, brochure, scale, area, f'run {run}: brochure')
        s.close(brochure)
        time.sleep(0.3)
    program.end(main)


def pictures_run(s, path, scale, out):
    """The brochure's sample pictures, each enlarged by the up arrow as a person steps
    through them, read back from the X server's screen by tools/ocr_check.py's rules:
    each label once, where the window draws it."""
    import json
    import ocr_check
    program, main = start(s, path, scale, 'for the pictures, ')
    if main is None:
        return
    program.click(main, 280 + 28, 4 + 28)   # KOLDAN
    brochure = s.find(BROCHURE_TITLE, program.process.pid)
    if not report(brochure is not None, 'for the pictures, the brochure maps'):
        program.process.kill()
        return
    s.settled_frame(brochure)
    form = json.load(open(os.path.join(TOP, 'resources', 'forms', 'Form3.json'), encoding='utf-8'))
    up = next(c for c in form['controls'] if c['name'] == 'BitBtn1')
    crop = ocr_check.enlarged_box()
    for entry, (_, picture) in sorted(ocr_check.entry_controls().items()):
        program.click(brochure, up['left'] + up['width'] // 2, up['top'] + up['height'] // 2)
        time.sleep(0.6)
        shot = os.path.join(out, f'brochure-entry{entry:02d}.png')
        s.shot(brochure, shot)
        source = os.path.join(TOP, 'resources', 'art', picture + '.svg')
        expected = sum(len(text) for text in ocr_check.source_texts(source))
        missed = ocr_check.read_back(shot, crop, round(scale), source, None)
        share = 1 - len(missed) / expected if expected else 1.0
        report(share >= 0.9, f'picture {entry} ({picture}) read on the screen: {share:.1%} of {expected} words'
               + (f'; missed: {" ".join(missed)}' if missed else ''))
    s.close(brochure)
    time.sleep(0.3)
    program.end(main)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('scale', type=float)
    parser.add_argument('out')
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--read-pictures', action='store_true')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    s = Screen()
    geometry = s.root.get_geometry()
    print(f'--- screen {geometry.width} x {geometry.height}, scale {args.scale}', flush=True)
    full_run(s, args.program, args.scale, args.out)
    for run in range(2, args.runs + 1):
        placement_run(s, args.program, args.scale, run)
    if args.read_pictures:
        pictures_run(s, args.program, args.scale, args.out)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

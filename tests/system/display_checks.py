#!/usr/bin/python3
"""The program's windows on real display servers, one case a start.

Data flow: display_cases.py holds the table. Each case starts a fresh session
(session.py: an X server with a window manager, or a Wayland compositor,
with the session and accessibility buses), starts the program in it once and
uses it as a person and a screen reader would: controls are found by their
accessible names on the accessibility bus (assistive.py), clicked at their
extents on the screen with xdotool on X11 or pressed through their actions on
Wayland, typed into, and every step waits until what it expects holds, with
a time limit. It then reads what the display server sees:
  X11      properties and frames (x_server.py): the frame within the work
           area with its title bar on the screen, the size hints (fixed
           windows: minimum = maximum = the client; a sane base size and
           step), transient-for, type and state, the Motif hints, allowed
           actions and icon, the brochure's outer size or, on a screen too
           small, its shrinking and scroll bars; the clipboard (xclip);
  Wayland  the client's protocol log (wayland_log.py): the dialogs' parent,
           the size constraints and buffers of the fixed windows before and
           after each state request the compositor makes (sway, through
           swaymsg) or the title bar makes (display_tests, in the program's
           own process);
and on both the program's memory a few seconds after the brochure opened,
the accessibility bus's roles and names, and that the program lives on.
The screen-reader case runs Orca (screen_reader.py) and reads what it would
speak; the picture cases read the brochure's enlarged pictures back from
the screen (ocr_check.py's rules).

One PASS/FAIL line per check (kept in the case's output folder as
checks.txt, with screenshots, the program's output and protocol logs); exit
status 1 if any failed.

Usage: display_checks.py CASE --program PATH [--display-tests PATH] [--out DIR]
(display_cases.py --names lists the cases)
"""
import argparse
import atexit
import json
import os
import re
import subprocess
import sys
import time

from assistive import Assistive
from display_cases import CASES
from session import Session, SessionError, unprivileged_user, wait_for
from x_server import XServer, frame_offers, inside
import ocr_check
import wayland_log
from screen_reader import Orca

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
MAIN_TITLE = 'Shaft Weight'
BROCHURE_TITLE = 'Resume'
BOX_TITLE = 'shaft-weight'          # the error box: the program's file name
MAIN_CLIENT = (342, 415)            # logical pixels, fixed
BROCHURE_OUTER = (598, 425)         # logical pixels, frame included
SLACK = 3                           # device pixels of rounding at fractional scales
MEMORY_LIMIT_MB = 150
MEMORY_GROWTH_MB = 16               # over MEMORY_SECONDS
MEMORY_SECONDS = 3
WAIT = 30                           # seconds any one expected thing may take to hold


failures = 0
record = None       # the case's checks.txt: every line, also for a case that passed


def report(ok, text):
    global failures
    line = ('PASS: ' if ok else 'FAIL: ') + text
    print(line, flush=True)
    if record:
        print(line, file=record, flush=True)
    if not ok:
        failures += 1
    return ok


def rss_mb(pid):
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1]) / 1024
    except FileNotFoundError:
        pass
    return None


def check_memory(pid, what):
    """The program's resident memory now and MEMORY_SECONDS later (a measuring
    interval, not a wait for anything): small, and not growing."""
    first = rss_mb(pid)
    time.sleep(MEMORY_SECONDS)
    second = rss_mb(pid)
    if first is None or second is None:
        return report(False, f'memory {what}: the program is gone')
    return report(second < MEMORY_LIMIT_MB and second - first < MEMORY_GROWTH_MB,
                  f'memory {what}: {first:.0f} MB, {MEMORY_SECONDS} s later {second:.0f} MB '
                  f'(under {MEMORY_LIMIT_MB} MB, growing less than {MEMORY_GROWTH_MB} MB)')


def role_check(window, roles, what):
    role = window.get_role_name() if window is not None else None
    return report(role in roles, f'accessibility bus: {what} has the role {" or ".join(roles)} ({role})')


# -- X11 ------------------------------------------------------------------

class X11Program:
    """The program on an X server: its windows as the server and the
    accessibility bus hold them, its controls clicked where they are."""

    def __init__(self, session, path, case, out):
        self.session, self.case, self.out = session, case, out
        self.xs = XServer(session.display)
        self.a11y = Assistive()
        env = {'QT_QPA_PLATFORM': 'xcb'}
        if case.qt_scale:
            env['QT_SCALE_FACTOR'] = str(case.qt_scale)
        self.process = session.start([path], 'program', env=env)
        self.pid = self.process.pid
        self.app = None

    def xdotool(self, *args):
        subprocess.run(['xdotool', *map(str, args)], env=self.session.env, check=True)

    def window(self, title, what):
        """The mapped X window and its accessible, both once they are there."""
        xwin = self.xs.find(title, self.pid, WAIT)
        if not report(xwin is not None, f'{what} "{title}" maps'):
            return None, None
        if self.app is None:
            self.app = self.a11y.app(self.pid)
        accessible = self.a11y.window(self.app, title) if self.app is not None else None
        report(accessible is not None, f'{what}: on the accessibility bus as "{title}"')
        return xwin, accessible

    def point(self, xwin, window, control):
        """The device pixel at the middle of control, from its extents on the
        accessibility bus (logical pixels) and the window's on the X server."""
        cx, cy, cw, _ = self.xs.client_rect(xwin)
        wx, wy, ww, _ = self.a11y.extents(window)
        x, y, w, h = self.a11y.extents(control)
        ratio = cw / ww
        return cx + round((x - wx + w / 2) * ratio), cy + round((y - wy + h / 2) * ratio)

    def move(self, x, y):
        """The pointer to (x, y), once it is there (xdotool's --sync waits for a
        motion, which never comes when the pointer is there already)."""
        at = self.xs.root.query_pointer()
        if (at.root_x, at.root_y) != (x, y):
            self.xdotool('mousemove', '--sync', x, y)

    def click(self, xwin, window, control, repeat=1):
        self.move(*self.point(xwin, window, control))
        self.xdotool('click', '--repeat', repeat, '--delay', 80, 1)

    def control(self, window, role, name=None, description=None):
        found = self.a11y.find(window, role, name, description, seconds=WAIT)
        report(found is not None, f'found the {role} "{name or description}" on the accessibility bus')
        return found

    def type_into(self, xwin, window, name, text):
        """Clicks the edit box of that accessible name, replaces its text by
        typing, and waits until the box holds it."""
        box = self.control(window, 'text', name)
        if box is None:
            return False
        self.click(xwin, window, box)
        self.a11y.wait(lambda: self.a11y.focused(box), WAIT)
        self.xdotool('key', 'ctrl+a')
        self.xdotool('type', '--delay', 20, text)
        return report(self.a11y.wait(lambda: self.a11y.text(box) == text, WAIT),
                      f'"{name}" holds the typed {text!r} ({self.a11y.text(box)!r})')

    def end(self, main):
        """Closes the main window as its close button does; the program must end cleanly."""
        self.xs.close(main)
        try:
            status = self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            return report(False, 'the program ends when its main window is closed')
        return report(status == 0, f'closing the main window ends the program with status {status}')


def check_size_hints(xs, window, what, fixed):
    """WM_NORMAL_HINTS: a fixed window's minimum and maximum are its client
    size; a base size and a step, where given, are ones a window manager can
    compute a size from (base 0 to the minimum, step 1 to the client size)."""
    hints = xs.normal_hints(window)
    _, _, width, height = xs.client_rect(window)
    problems = []
    if fixed and not (hints.get('min') == hints.get('max') == (width, height)):
        problems.append(f'minimum {hints.get("min")} and maximum {hints.get("max")} are not the client {width} x {height}')
    if 'min' in hints and 'max' in hints and not all(a <= b for a, b in zip(hints['min'], hints['max'])):
        problems.append('minimum above maximum')
    if 'base' in hints and not all(0 <= b <= max(m, 0) for b, m in zip(hints['base'], hints.get('min', (width, height)))):
        problems.append(f'base size {hints["base"]} outside 0 to the minimum')
    if 'inc' in hints and not all(1 <= i <= c for i, c in zip(hints['inc'], (width, height))):
        problems.append(f'step {hints["inc"]} outside 1 to the client size')
    return report(not problems, f'{what}: WM_NORMAL_HINTS {hints}' + (': ' + '; '.join(problems) if problems else ''))


def check_title_bar_on_screen(frame, area, what):
    x, y, w, h = frame
    ax, ay, aw, ah = area
    if w <= aw and h <= ah:
        return report(inside(frame, area), f'{what}: frame {frame} within the work area {area}')
    return report(ay <= y < ay + ah and ax <= x and x + w <= ax + aw,
                  f'{what}: taller or wider than the work area {area}, its title bar on it (frame {frame})')


def check_dialog(xs, window, main, what):
    transient = xs.prop(window, 'WM_TRANSIENT_FOR')
    report(transient == [main.id], f'{what}: WM_TRANSIENT_FOR is the main window ({transient}, main {main.id})')
    types = xs.names(window, '_NET_WM_WINDOW_TYPE')
    report(types[:1] == ['_NET_WM_WINDOW_TYPE_DIALOG'], f'{what}: typed as a dialog ({types})')
    states = xs.names(window, '_NET_WM_STATE')
    report('_NET_WM_STATE_MODAL' in states, f'{what}: modal ({states})')


def check_motif(xs, window, what, fixed):
    for ok, text in frame_offers(xs, window, fixed):
        report(ok, f'{what}: {text}')


def check_icon(xs, window, ratio):
    """_NET_WM_ICON: every picture of the icon once, unchanged (the 256 and
    192 px ones only above a ratio of 1)."""
    from PIL import Image
    pictures = os.path.join(TOP, 'resources', 'pictures')
    data = xs.prop(window, '_NET_WM_ICON') or []
    given, at = [], 0
    while at + 2 <= len(data):
        width, height = data[at], data[at + 1]
        pixels = data[at + 2:at + 2 + width * height]
        at += 2 + width * height
        path = os.path.join(pictures, f'app_icon_{width}.png')
        same = os.path.exists(path) and len(pixels) == width * height
        if same:
            picture = Image.open(path).convert('RGBA')
            same = picture.size == (width, height) and all(
                (value >> 24) == a and (a != 255 or (value & 0xffffff) == (r << 16 | g << 8 | b))
                for value, (r, g, b, a) in zip(pixels, picture.getdata()))
        given.append(f'{width}' + ('' if same else ' (differs from its picture)'))
    want = [str(n) for n in ([256, 192, 128, 96, 64, 48, 32] if ratio > 1 else [128, 96, 64, 48, 32])]
    report(given == want, f'main window: _NET_WM_ICON gives each picture of the icon once, unchanged '
                          f'({", ".join(given)} px)')


def check_brochure_place(p, brochure, window, area, what):
    """The brochure at its own outer size within the work area; on a screen
    too small, shrunk to it, with scroll bars for what does not fit."""
    frame = p.xs.settled_frame(brochure)
    if not report(frame is not None, f'{what}: framed and still'):
        return None
    want = (round(BROCHURE_OUTER[0] * p.case.ratio), round(BROCHURE_OUTER[1] * p.case.ratio))
    if want[0] <= area[2] and want[1] <= area[3]:
        report(abs(frame[2] - want[0]) <= SLACK and abs(frame[3] - want[1]) <= SLACK,
               f'{what}: outer size {frame[2]} x {frame[3]}, its own {want[0]} x {want[1]}')
        report(inside(frame, area), f'{what}: frame {frame} within the work area {area}')
    else:
        report(inside(frame, area), f'{what}: larger than the work area {area} ({want[0]} x {want[1]}), '
                                    f'shrunk to frame {frame} within it')
        needed = (['horizontal'] if frame[2] < want[0] - SLACK else []) + \
            (['vertical'] if frame[3] < want[1] - SLACK else [])

        def bars():
            seen = []
            for bar in p.a11y.find_all(window, 'scroll bar'):
                _, _, w, h = p.a11y.extents(bar)
                if p.a11y.showing(bar):
                    seen.append('horizontal' if w > h else 'vertical')
            return seen if seen and all(n in seen for n in needed) else None
        seen = p.a11y.wait(bars, WAIT)
        report(seen is not None, f'{what}: scrolls: the {" and ".join(needed)} scroll bar shown '
                                 f'({seen or "not all shown"})')
    return frame


def x11_windows(case, session, args, out):
    """One start: the main window, the brochure opened with its button, the
    memory, both closed. With full: everything a person meets besides."""
    return _x11_run(case, session, args, out, full=False)


def x11_full(case, session, args, out):
    return _x11_run(case, session, args, out, full=True)


def _x11_run(case, session, args, out, full):
    p = X11Program(session, args.program, case, out)
    xs = p.xs
    area = xs.workarea()
    main, main_a = p.window(MAIN_TITLE, 'main window')
    if main is None or main_a is None:
        return
    frame = xs.settled_frame(main)
    if not report(frame is not None, 'main window: framed and still'):
        return
    client = xs.client_rect(main)
    want = (round(MAIN_CLIENT[0] * case.ratio), round(MAIN_CLIENT[1] * case.ratio))
    report(abs(client[2] - want[0]) <= SLACK and abs(client[3] - want[1]) <= SLACK,
           f'main window: client {client[2]} x {client[3]}, its own {want[0]} x {want[1]}')
    check_size_hints(xs, main, 'main window', fixed=True)
    types = xs.names(main, '_NET_WM_WINDOW_TYPE')
    report(types == ['_NET_WM_WINDOW_TYPE_NORMAL'] and xs.prop(main, 'WM_TRANSIENT_FOR') is None,
           f'main window: a normal window, transient for none ({types})')
    check_title_bar_on_screen(frame, area, 'main window')
    if full:
        role_check(main_a, ('frame',), 'the main window')
        check_motif(xs, main, 'main window', fixed=True)
        check_icon(xs, main, case.ratio)
        xs.send_state(main, 1, '_NET_WM_STATE_MAXIMIZED_VERT', '_NET_WM_STATE_MAXIMIZED_HORZ')
        after = xs.settled_frame(main)
        report(after is not None and xs.client_rect(main)[2:] == client[2:],
               f'main window: a maximise request leaves its size ({xs.client_rect(main)[2:]})')
        xs.shot(main, os.path.join(out, 'main.png'))
        calc_and_copy(p, main, main_a, case.clipboard)

    koldan = p.control(main_a, 'push button', 'KOLDAN')
    if koldan is None:
        return
    p.click(main, main_a, koldan)
    brochure, brochure_a = p.window(BROCHURE_TITLE, 'brochure')
    if brochure is None or brochure_a is None:
        return
    check_dialog(xs, brochure, main, 'brochure')
    check_size_hints(xs, brochure, 'brochure', fixed=False)
    first = check_brochure_place(p, brochure, brochure_a, area, 'brochure')
    check_memory(p.pid, 'with the brochure open')
    if first is not None:
        later = xs.frame_rect(brochure)
        report(later == first, f'brochure: still at {later} after {MEMORY_SECONDS} s (was {first})')
    xs.shot(brochure, os.path.join(out, 'brochure.png'))
    if full:
        role_check(brochure_a, ('dialog',), 'the brochure')
        check_motif(xs, brochure, 'brochure', fixed=False)
        xs.send_state(brochure, 1, '_NET_WM_STATE_MAXIMIZED_VERT', '_NET_WM_STATE_MAXIMIZED_HORZ')
        after = xs.settled_frame(brochure)
        states = xs.names(brochure, '_NET_WM_STATE')
        report(after == first and not any('MAXIMIZED' in s for s in states),
               f'brochure: a maximise request is undone, frame {after} (was {first})')
    xs.close(brochure)
    report(wait_for(lambda: not xs.viewable(brochure), WAIT), 'brochure: its close button hides it')
    if full:
        p.click(main, main_a, koldan)
        again = xs.find(BROCHURE_TITLE, p.pid, WAIT)
        if report(again is not None, 'brochure opens again'):
            frame = xs.settled_frame(again)
            report(frame is not None and first is not None and frame[:2] == first[:2]
                   and all(abs(a - b) <= SLACK for a, b in zip(frame[2:], first[2:])),
                   f'brochure, second showing: frame {frame}, as the first {first}')
            xs.close(again)
            wait_for(lambda: not xs.viewable(again), WAIT)
        error_box(p, main, main_a, case.clipboard, area)
    p.end(main)


def xclip_owns(session, data):
    """Makes an xclip of this session the clipboard's owner, serving data;
    returns once the clipboard gives it (the xclip ends with the session, or
    when another takes the clipboard)."""
    path = os.path.join(session.dir, 'clipboard')
    with open(path, 'wb') as f:
        f.write(data)
    session.start(['xclip', '-selection', 'clipboard', '-quiet', '-i', path], 'xclip')
    return wait_for(lambda: clipboard(session) == data, WAIT)


def clipboard(session):
    result = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], env=session.env,
                            capture_output=True, timeout=WAIT)
    return result.stdout if result.returncode == 0 else None


def calc_and_copy(p, main, main_a, copy):
    """Types a tube in, presses Calc., and reads the result where a person
    and a screen reader meet it; with copy, copies it with the mouse and Ctrl+C."""
    for name, text in (('Outside Dia.', '100'), ('Inside Dia.', '80'), ('Length', '1000')):
        p.type_into(main, main_a, name, text)
    result = p.control(main_a, 'label', description='Weight')
    calc = p.control(main_a, 'push button', 'Calc.')
    if result is None or calc is None:
        return
    p.a11y.pump()
    seen = len(p.a11y.events)
    p.click(main, main_a, calc)
    report(p.a11y.wait(lambda: result.get_name() == '22.2 kg', WAIT),
           f'Calc. shows the result "22.2 kg" ({result.get_name()!r})')

    # What a screen reader speaks without the focus moving: an announcement,
    # a description change of the focused object carrying its text, or a
    # notification appearing (Orca speaks each as it shows).
    def told():
        return [e for e in p.a11y.events[seen:] if e.data and '22.2 kg' in e.data
                and ((e.type.endswith('accessible-description') and e.focused and e.carried)
                     or e.type == 'object:announcement' or (e.appears and e.role == 'notification'))]
    heard = p.a11y.wait(told, 10)
    carrying = [e for e in p.a11y.events[seen:] if e.data and '22.2 kg' in e.data]
    focus = [e for e in p.a11y.events[seen:] if e.type == 'object:state-changed:focused' and e.focused]
    report(bool(heard), 'accessibility bus: the new result is told to a screen reader, as an announcement, '
                        'a notification that appears, or a description change of the focused object '
                        f'(told: {heard or "none"}; events carrying it: {carrying or "none"}; '
                        f'focus on: {focus[-1] if focus else "unchanged"})')
    if not copy:
        return
    session = p.session
    xclip_owns(session, b'')
    p.click(main, main_a, result, repeat=2)
    p.xdotool('key', 'ctrl+c')
    report(wait_for(lambda: clipboard(session) == b'22.2 kg', 10),
           f'a double click on the result and Ctrl+C copy it ({clipboard(session)!r})')
    p.xs.shot(main, os.path.join(p.out, 'main-result-selected.png'))
    outside = p.control(main_a, 'text', 'Outside Dia.')
    p.click(main, main_a, outside)          # back into a box: the result's selection goes
    xclip_owns(session, b'')
    cx, cy, cw, _ = p.xs.client_rect(main)
    wx, wy, ww, _ = p.a11y.extents(main_a)
    x, y, w, h = p.a11y.extents(result)
    ratio = cw / ww
    at_y = cy + round((y - wy + h / 2) * ratio)
    left, right = cx + round((x - wx + 1) * ratio), cx + round((x - wx + w + 4) * ratio)
    p.move(left, at_y)
    p.xdotool('mousedown', 1)
    for step in range(1, 6):
        p.move(left + (right - left) * step // 5, at_y)
    p.xdotool('mouseup', 1)
    p.xdotool('key', 'ctrl+c')
    report(wait_for(lambda: clipboard(session) == b'22.2 kg', 10),
           f'a drag over the result and Ctrl+C copy it ({clipboard(session)!r})')


def error_box(p, main, main_a, paste, area):
    """A bad density: the error box, as the window manager and a screen
    reader meet it; OK closes it and what was typed stays."""
    density = p.control(main_a, 'text', 'Density')
    calc = p.control(main_a, 'push button', 'Calc.')
    result = p.control(main_a, 'label', description='Weight')
    if density is None or calc is None or result is None:
        return
    if paste:
        # a NUL pasted in, as from another program's clipboard
        report(xclip_owns(p.session, b'78\x0050'), 'the clipboard holds a density with a NUL in it')
        p.click(main, main_a, density)
        p.xdotool('key', 'ctrl+a')
        p.xdotool('key', 'ctrl+v')
        p.a11y.wait(lambda: p.a11y.text(density).startswith('78'), WAIT)
        message = "'78\u240050' is not a valid integer value."
    else:
        p.type_into(main, main_a, 'Density', '78x0')
        message = "'78x0' is not a valid integer value."
    typed = p.a11y.text(density)
    shown = result.get_name()
    p.click(main, main_a, calc)
    box, box_a = p.window(BOX_TITLE, 'error box')
    if box is None:
        return
    check_dialog(p.xs, box, main, 'error box')
    check_motif(p.xs, box, 'error box', fixed=True)
    check_size_hints(p.xs, box, 'error box', fixed=True)
    frame = p.xs.settled_frame(box)
    report(frame is not None and inside(frame, area), f'error box: frame {frame} within the work area {area}')
    if box_a is not None:
        role_check(box_a, ('dialog', 'alert'), 'the error box')
        report(p.a11y.says(box_a, message), f'accessibility bus: the error box says {message!r}')
    p.xs.shot(box, os.path.join(p.out, 'error-box.png'))
    p.xdotool('key', 'Return')
    report(wait_for(lambda: not p.xs.viewable(box), WAIT), 'error box: Return (OK) closes it')
    report(p.a11y.text(density) == typed and result.get_name() == shown,
           f'after the error box the density still holds what was typed ({p.a11y.text(density)!r}) '
           f'and the result is unchanged ({result.get_name()!r})')


def x11_pictures(case, session, args, out):
    """The brochure's sample pictures, each enlarged by its up arrow as a
    person steps through them, read back from the X server's screen by
    ocr_check.py's rules: each label once, where the window draws it."""
    p = X11Program(session, args.program, case, out)
    main, main_a = p.window(MAIN_TITLE, 'main window')
    if main is None or main_a is None:
        return
    koldan = p.control(main_a, 'push button', 'KOLDAN')
    if koldan is None:
        return
    p.click(main, main_a, koldan)
    brochure, brochure_a = p.window(BROCHURE_TITLE, 'brochure')
    if brochure is None or brochure_a is None or p.xs.settled_frame(brochure) is None:
        return
    up = p.control(brochure_a, 'push button', 'Next service')
    thumbnails = {}
    for button in p.a11y.find_all(brochure_a, 'push button'):
        found = re.search(r'\(entry (\d+)\)$', button.get_name() or '')
        if found:
            thumbnails[int(found.group(1))] = button
    entries = ocr_check.entry_controls()
    if up is None or not report(sorted(thumbnails) == sorted(entries),
                                f'the thumbnails of entries {sorted(entries)} on the accessibility bus '
                                f'({sorted(thumbnails)})'):
        return
    small = min(p.a11y.extents(t)[2] for t in thumbnails.values())   # none enlarged at the first showing
    for entry, (_, picture) in sorted(entries.items()):
        p.click(brochure, brochure_a, up)
        thumbnail = thumbnails[entry]
        if not report(p.a11y.wait(lambda: p.a11y.extents(thumbnail)[2] > 2 * small, WAIT),
                      f'picture {entry}: enlarged by the up arrow ({p.a11y.extents(thumbnail)})'):
            continue
        shot = p.xs.shot(brochure, os.path.join(out, f'brochure-entry{entry:02d}.png'))
        wx, wy, _, _ = p.a11y.extents(brochure_a)
        x, y, w, h = p.a11y.extents(thumbnail)
        source = os.path.join(TOP, 'resources', 'art', picture + '.svg')
        expected = sum(len(text) for text in ocr_check.source_texts(source))
        missed = ocr_check.read_back(shot, (x - wx, y - wy, w, h), round(case.ratio), source, None)
        share = 1 - len(missed) / expected if expected else 1.0
        report(share >= 0.9, f'picture {entry} ({picture}) read on the screen: {share:.1%} of {expected} words'
               + (f'; missed: {" ".join(missed)}' if missed else ''))
    p.xs.close(brochure)
    wait_for(lambda: not p.xs.viewable(brochure), WAIT)
    p.end(main)


LOW_MEMORY_MB = range(96, 201, 2)  # address-space limits, from too little to load to room to spare
LOW_MEMORY_WAIT = 10                 # seconds: a start that gets its windows takes about one
KOLDAN = (308, 32)                   # the button's middle, logical pixels of the main window's client


def x11_low_memory(case, session, args, out):
    """One start under each address-space limit (ulimit -v) from too little
    to load the program to room to spare, each opening the brochure from
    the main window if it gets that far and closing both: every start ends
    by itself, with status 0 or with status 1 and a message on standard
    error (or, with too little to load it, the loader's message); none ends
    by a signal or waits for good. Run as an unprivileged user with a cache
    folder of its own: fontconfig, short of memory, writes the caches of the
    folders it could not read as empty, which must not reach the system's."""
    xs = XServer(session.display)
    outcomes = {}
    caches = os.path.join(out, 'caches')   # what fontconfig writes short of memory stays here
    for mb in LOW_MEMORY_MB:
        log = f'low_memory_{mb}.log'
        began = time.monotonic()
        env = {'QT_QPA_PLATFORM': 'xcb', 'XDG_CACHE_HOME': caches}
        if case.qt_scale:
            env['QT_SCALE_FACTOR'] = str(case.qt_scale)
        process = session.start(['sh', '-c', f'ulimit -v {mb * 1024}; exec "$0"', args.program], log=log, env=env)
        def window(title):
            """The window once it maps, or None once the program has ended."""
            found = wait_for(lambda: process.poll() is not None or xs.mapped(title, process.pid), LOW_MEMORY_WAIT)
            return None if found is True else found or None
        steps = []
        main = window(MAIN_TITLE)
        if main is not None:
            steps.append('main window')
            try:
                x, y, _, _ = xs.client_rect(main)
                subprocess.run(['xdotool', 'mousemove', str(x + round(KOLDAN[0] * case.ratio)),
                                str(y + round(KOLDAN[1] * case.ratio)),
                                'click', '1'], env=session.env, check=False)
                brochure = window(BROCHURE_TITLE)
                if brochure is not None:
                    steps.append('brochure')
                    xs.close(brochure)
                    wait_for(lambda: process.poll() is not None or not xs.viewable(brochure), WAIT)
                if process.poll() is None:
                    xs.close(main)
            except Exception as error:   # a window gone mid-way: the program ended
                steps.append(type(error).__name__)
        try:
            status = process.wait(LOW_MEMORY_WAIT)
        except subprocess.TimeoutExpired:
            status = 'hang'
            process.kill()
            process.wait()
        with open(os.path.join(out, log), 'rb') as f:
            said = f.read().decode(errors='replace').strip().splitlines()
        outcomes[mb] = (status, steps, said[-1] if said else '')
        print(f'{mb} MB: {status} {"+".join(steps) or "-"} in {time.monotonic() - began:.1f} s: '
              f'{outcomes[mb][2][:100]}', flush=True)
    for mb, (status, steps, last) in outcomes.items():
        loader = status == 127 and 'error while loading shared libraries' in last   # before the program runs
        report(status in (0, 1) and (status == 0 or last) or loader,
               f'under {mb} MB: ends by itself with status {status}'
               + (f', saying "{last[:120]}"' if status != 0 else f' after {" and ".join(steps)}'))
    ran = [mb for mb, (status, steps, _) in outcomes.items() if status == 0 and 'brochure' in steps]
    short = [mb for mb, (status, steps, last) in outcomes.items()
             if status == 1 and not steps and last == 'shaft-weight: out of memory']
    report(bool(ran) and bool(short) and max(short) < min(ran),
           f'too little room ends at once as out of memory (under {short[0] if short else "-"} to '
           f'{short[-1] if short else "-"} MB), room enough runs the windows (from {ran[0] if ran else "-"} MB)')


def x11_screen_reader(case, session, args, out):
    """Orca running, the program used from the keyboard as a blind person
    uses it: what Orca would speak on Calc., on opening the brochure and on
    the error box."""
    orca = Orca(session)
    if not report(orca.start(), 'Orca starts and speaks ("Screen reader on.")'):
        return
    p = X11Program(session, args.program, case, out)
    main, main_a = p.window(MAIN_TITLE, 'main window')
    if main is None or main_a is None:
        return
    outside = p.control(main_a, 'text', 'Outside Dia.')
    calc = p.control(main_a, 'push button', 'Calc.')
    koldan = p.control(main_a, 'push button', 'KOLDAN')
    density = p.control(main_a, 'text', 'Density')
    result = p.control(main_a, 'label', description='Weight')
    if None in (outside, calc, koldan, density, result):
        return
    report(p.a11y.wait(lambda: p.a11y.focused(outside), WAIT), 'the focus starts in "Outside Dia."')
    # Tab order: outside, inside, length, quantity, Calc., density, the radio button, KOLDAN
    for text in ('100', '80', '1000'):
        p.xdotool('type', '--delay', 20, text)
        p.xdotool('key', 'Tab')
    p.xdotool('key', 'Tab')
    report(p.a11y.wait(lambda: p.a11y.focused(calc), WAIT), 'Tab reaches Calc.')
    said = len(orca.spoken())
    p.xdotool('key', 'space')
    report(p.a11y.wait(lambda: result.get_name() == '22.2 kg', WAIT),
           f'Calc. shows the result "22.2 kg" ({result.get_name()!r})')
    heard = orca.wait_spoken(lambda line: '22.2 kg' in line, 10, after=said)
    report(heard is not None, f'Orca speaks the new result after Calc.: {heard!r} '
                              f'(spoken since: {orca.spoken()[said:]}; Orca\'s errors: {orca.errors() or "none"})')
    p.xdotool('key', 'Tab')
    p.a11y.wait(lambda: p.a11y.focused(density), WAIT)
    p.xdotool('key', 'ctrl+a')
    p.xdotool('type', '--delay', 20, '78x0')
    p.a11y.wait(lambda: p.a11y.text(density) == '78x0', WAIT)
    p.xdotool('key', 'shift+Tab')
    p.a11y.wait(lambda: p.a11y.focused(calc), WAIT)
    said = len(orca.spoken())
    p.xdotool('key', 'space')
    message = "'78x0' is not a valid integer value."
    heard = orca.wait_spoken(lambda line: message in line, 10, after=said)
    report(heard is not None, f'Orca speaks the error box\'s message: {heard!r} (spoken since: {orca.spoken()[said:]})')
    box = p.xs.find(BOX_TITLE, p.pid, WAIT)
    p.xdotool('key', 'Return')
    if box is not None:
        wait_for(lambda: not p.xs.viewable(box), WAIT)
    p.a11y.wait(lambda: p.a11y.focused(calc), WAIT)
    p.xdotool('key', 'Tab', 'Tab', 'Tab')
    report(p.a11y.wait(lambda: p.a11y.focused(koldan), WAIT), 'Tab reaches KOLDAN')
    said = len(orca.spoken())
    p.xdotool('key', 'space')
    heard = orca.wait_spoken(lambda line: 'Resume' in line and 'dialog' in line, 10, after=said)
    report(heard is not None, f'Orca names the brochure a dialog: {heard!r} (spoken since: {orca.spoken()[said:]})')
    brochure = p.xs.find(BROCHURE_TITLE, p.pid, WAIT)
    if brochure is not None:
        p.xs.close(brochure)
        wait_for(lambda: not p.xs.viewable(brochure), WAIT)
    p.end(main)


# -- Wayland --------------------------------------------------------------

class WaylandProgram:
    """A program natively on the session's compositor, with its protocol log."""

    def __init__(self, session, argv, out, log='program'):
        self.session = session
        self.process = session.start(argv, log,
                                     env={'WAYLAND_DEBUG': 'client', 'QT_QPA_PLATFORM': 'wayland'})
        self.pid = self.process.pid
        self.a11y = Assistive()
        # the program's output, protocol log included, goes to the session's log folder
        self.log = os.path.join(session.log_dir, f'{log}.log')

    def lines(self):
        with open(self.log, 'rb') as f:
            return sum(1 for _ in f)

    def read(self):
        return wayland_log.read(self.log)

    def toplevel(self, title, after=None):
        """The newest toplevel of that title in the log (the after-th made or
        later), once it has shown a buffer."""
        def find():
            found = [t for t in self.read().by_title(title) if after is None or t.number >= after]
            return found[-1] if found and found[-1].buffers else None
        return wait_for(find, WAIT)

    def alive(self, what):
        status = self.process.poll()
        log = self.read()
        return report(status is None and not log.errors,
                      f'the program lives on {what} (status {status}; protocol errors {log.errors or "none"})')


def check_fixed(toplevel, own, what):
    """A fixed window's protocol record: every constraint it asked for is its
    own size, and every buffer it attached the size of its first."""
    if toplevel is None:
        return report(False, f'{what}: no toplevel in the protocol log')
    constraints = sorted(set(toplevel.min_sizes) | set(toplevel.max_sizes))
    report(constraints == [own], f'{what}: set_min_size and set_max_size always its own {own} ({constraints})')
    buffers = [(w, h) for _, w, h in toplevel.buffers]
    report(bool(buffers) and set(buffers) == {buffers[0]},
           f'{what}: every buffer the size of its first ({sorted(set(buffers), key=buffers.index)})')


def check_fixed_through_maximise(toplevel, own, what):
    """A fixed window whose title bar's maximise was pressed (a request from
    the window itself): a compositor may hold it to the maximised size it
    configures (weston ends a client that does not take it), so the window
    lets its constraint go from the request until the compositor has
    answered the request to leave that state again. Its record: constraints
    only its own or let go, its own again at the end; a buffer of another size
    only after a maximise request; its last buffer its own size."""
    if toplevel is None:
        return report(False, f'{what}: no toplevel in the protocol log')
    constraints = set(toplevel.min_sizes) | set(toplevel.max_sizes)
    last = (toplevel.min_sizes[-1:], toplevel.max_sizes[-1:])
    report(constraints <= {own, (0, 0)} and last == ([own], [own]),
           f'{what}: constraint its own or let go, its own {own} at the end '
           f'(min {toplevel.min_sizes}, max {toplevel.max_sizes})')
    asked = [line for line, request in toplevel.requests if request == 'set_maximized']
    undone = [line for line, request in toplevel.requests if request == 'unset_maximized']
    buffers = [(line, (w, h)) for line, w, h in toplevel.buffers]
    first = buffers[0][1] if buffers else None
    strays = [(line, size) for line, size in buffers if size != first and not any(a < line for a in asked)]
    report(bool(buffers) and buffers[-1][1] == first and not strays,
           f'{what}: its own size {first} but while a maximise is answered, and at the end '
           f'({sorted({size for _, size in buffers}, key=lambda s: s != first)}; out of place {strays})')
    # a compositor that gives the maximised state configures a larger size;
    # one that refuses (sway) answers with the window's own
    given = [line for line, w, h, _ in toplevel.configures
             if any(a < line for a in asked) and first and (w > first[0] or h > first[1])]
    report(len(undone) >= min(len(given), len(asked)),
           f'{what}: each maximised state given left again ({len(asked)} asked, {len(given)} given, {len(undone)} left)')


def sway_view(session, pid, title):
    """The window as sway holds it: the size of the area it gives the window
    (its committed size while floating), whether it floats, whether fullscreen."""
    tree = json.loads(session.run(['swaymsg', '-t', 'get_tree', '-r'], capture_output=True, text=True).stdout or '{}')
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get('pid') == pid and node.get('name') == title:
            rect = node.get('window_rect', {})
            return (rect.get('width'), rect.get('height')), node.get('type') == 'floating_con', \
                bool(node.get('fullscreen_mode'))
        stack += node.get('nodes', []) + node.get('floating_nodes', [])
    return None, None, None


def sway_requests(p, title, own, what):
    """What sway asks of a window (fullscreen, a size, tiling, floating
    again), as its key bindings do: each answered, and the window then at its
    own size with its constraint its own: the last set_min_size and
    set_max_size its own and its last buffer its own. Where sway's command
    sets the size of a floating window's container (resize set), sway keeps
    that size whatever the window answers; it is reported, not required."""
    scale = p.session.scale
    for command in ('fullscreen enable', 'resize set 800 600', 'floating disable', 'floating enable'):
        mark = p.lines()
        done = p.session.run(['swaymsg', '-r', f'[pid={p.pid} title="^{re.escape(title)}$"] {command}'],
                             capture_output=True, text=True)
        if not report(done.returncode == 0 and '"success": true' in done.stdout,
                      f'{what}: sway carries out "{command}" ({" ".join(done.stdout.split())[:120]})'):
            continue

        def answered():
            t = p.read().by_title(title)[-1]
            return t if [c for c in t.configures if c[0] > mark] and [a for a in t.acks if a[0] > mark] else None
        if not report(wait_for(answered, WAIT) is not None, f'{what}: "{command}" configured and acknowledged'):
            continue

        def own_again():
            t = p.read().by_title(title)[-1]
            size, floating, fullscreen = sway_view(p.session, p.pid, title)
            buffer = t.buffers[-1][1:] if t.buffers else None
            ok = t.min_sizes[-1:] == [own] and t.max_sizes[-1:] == [own] and \
                buffer == (own[0] * scale, own[1] * scale)
            return ok, t, buffer, (size, 'floating' if floating else 'tiled', 'fullscreen' if fullscreen else '')
        ok, t, buffer, view = wait_for(lambda: (lambda now: now if now[0] else None)(own_again()), 10) or own_again()
        report(ok, f'{what}: after "{command}" at its own size {own} again: last set_min_size {t.min_sizes[-1:]}, '
                   f'set_max_size {t.max_sizes[-1:]}, buffer {buffer}; sway\'s container {" ".join(map(str, view)).strip()} '
                   f'(buffers since: {sorted(set(t.sizes_after(mark))) or "none"}; '
                   f'requests since: {[r for line, r in t.requests if line > mark] or "none"})')


def wayland_windows(case, session, args, out):
    """One native start: the main window, the error box and the brochure
    opened through the accessibility bus, each with its parent and size as
    the protocol log shows them; on sway, fullscreen, a size and tiling
    asked by the compositor of the fixed windows."""
    p = WaylandProgram(session, [args.program], out)
    app = p.a11y.app(p.pid)
    if not report(app is not None, 'the program is on the accessibility bus'):
        return
    main_a = p.a11y.window(app, MAIN_TITLE)
    if not report(main_a is not None, f'main window "{MAIN_TITLE}" shown'):
        return
    role_check(main_a, ('frame',), 'the main window')
    main = p.toplevel(MAIN_TITLE)
    check_fixed(main, MAIN_CLIENT, 'main window')
    if case.server == 'sway':
        sway_requests(p, MAIN_TITLE, MAIN_CLIENT, 'main window')

    density = p.a11y.find(main_a, 'text', 'Density', seconds=WAIT)
    calc = p.a11y.find(main_a, 'push button', 'Calc.', seconds=WAIT)
    koldan = p.a11y.find(main_a, 'push button', 'KOLDAN', seconds=WAIT)
    if not report(None not in (density, calc, koldan), 'the density, Calc. and KOLDAN on the accessibility bus'):
        return
    p.a11y.set_text(density, '78x0')
    p.a11y.wait(lambda: p.a11y.text(density) == '78x0', WAIT)
    made = len(p.read().toplevels)
    p.a11y.act(calc)
    box_a = p.a11y.window(app, BOX_TITLE)
    if report(box_a is not None, 'error box shown'):
        role_check(box_a, ('dialog', 'alert'), 'the error box')
        message = "'78x0' is not a valid integer value."
        report(p.a11y.says(box_a, message), f'accessibility bus: the error box says {message!r}')
        box = p.toplevel(BOX_TITLE, made)
        report(box is not None and main is not None and box.parents[-1:] == [main.id],
               f'error box: given the main window as parent ({box and box.parents}, main {main and main.id})')
        if box is not None:
            own = box.min_sizes[0] if box.min_sizes else None
            check_fixed(box, own, 'error box')
            if case.server == 'sway' and own:
                sway_requests(p, BOX_TITLE, own, 'error box')
        ok = p.a11y.find(box_a, 'push button', 'OK', seconds=WAIT)
        if ok is not None:
            p.a11y.act(ok)
            report(p.a11y.wait(lambda: not p.a11y.showing(box_a), WAIT), 'error box: OK closes it')
    p.alive('after the error box')

    made = len(p.read().toplevels)
    p.a11y.act(koldan)
    brochure_a = p.a11y.window(app, BROCHURE_TITLE)
    if report(brochure_a is not None, f'brochure "{BROCHURE_TITLE}" shown'):
        role_check(brochure_a, ('dialog',), 'the brochure')
        brochure = p.toplevel(BROCHURE_TITLE, made)
        report(brochure is not None and main is not None and brochure.parents[-1:] == [main.id],
               f'brochure: given the main window as parent ({brochure and brochure.parents}, main {main and main.id})')
        check_memory(p.pid, 'with the brochure open')
    p.alive('with the brochure open')
    check_fixed(p.toplevel(MAIN_TITLE), MAIN_CLIENT, 'main window, at the end')


def wayland_title_bar(case, session, args, out):
    """display_tests in the program's own process: the title bar's maximise
    pressed on each window; then the protocol log: every request answered,
    the fixed windows at their own size and constraint, the dialogs parented."""
    p = WaylandProgram(session, [args.display_tests], out, log='display_tests')
    try:
        status = p.process.wait(240)
    except subprocess.TimeoutExpired:
        status = 'still running after 240 s'
    with open(p.log, encoding='utf-8', errors='replace') as f:   # GoogleTest's lines among the protocol's
        results = [line.rstrip() for line in f if not re.match(r'\[\s*[0-9.]+\]', line)
                   and re.match(r'\[\s+(OK|FAILED)\s+\] \w|.*(Failure|Expected|Which is|Value of|constraint)', line)]
    report(status == 0, f'display_tests in the program\'s own process (status {status})'
           + ''.join(f'\n    {line}' for line in results))
    log = p.read()
    mains = log.by_title(MAIN_TITLE)
    main = mains[0] if mains else None
    check_fixed_through_maximise(main, MAIN_CLIENT, 'main window')
    box_title = os.path.basename(args.display_tests).split('.')[0]   # the error box: the program's name
    boxes = log.by_title(box_title)
    if report(bool(boxes), f'error box "{box_title}" in the protocol log'):
        check_fixed_through_maximise(boxes[-1], boxes[-1].min_sizes[0] if boxes[-1].min_sizes else None, 'error box')
    for title, what in ((box_title, 'error box'), (BROCHURE_TITLE, 'brochure')):
        found = log.by_title(title)
        report(bool(found) and main is not None and found[-1].parents[-1:] == [main.id],
               f'{what}: given the main window as parent ({found and found[-1].parents}, main {main and main.id})')
    asked, unanswered = 0, []
    for t in log.toplevels:
        for line, request in t.requests:
            if request == 'set_maximized':
                asked += 1
                if not [c for c in t.configures if c[0] > line]:
                    unanswered.append(f'{t} at line {line}')
    report(asked >= 3 and not unanswered,
           f'each of the {asked} maximise requests answered with a configure ({unanswered or "all"})')
    report(not log.errors, f'no protocol error ({log.errors or "none"})')


# -- the table's runner -----------------------------------------------------

def become_unprivileged(args, out):
    """sway runs as an unprivileged user, and so does everything that talks to
    it and to its session's buses, this process included: the output folder
    becomes the user's, and the programs are copied where the user can run
    them when the build's folders are closed to it."""
    import shutil
    import tempfile
    user = unprivileged_user()
    for folder, _, files in os.walk(out):
        for name in [folder, *(os.path.join(folder, f) for f in files)]:
            os.chown(name, user.pw_uid, user.pw_gid)
    copies = None
    for option in ('program', 'display_tests'):
        path = getattr(args, option)
        if path is None or subprocess.run(['test', '-x', path], user=user.pw_uid, group=user.pw_gid,
                                          extra_groups=[]).returncode == 0:
            continue
        copies = copies or tempfile.mkdtemp(prefix='shaft-programs-')
        copy = os.path.join(copies, os.path.basename(path))
        shutil.copy2(path, copy)
        os.chmod(copy, 0o755)
        setattr(args, option, copy)
    if copies:
        os.chmod(copies, 0o755)
        os.chown(copies, user.pw_uid, user.pw_gid)
        atexit.register(shutil.rmtree, copies, True)
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('case', choices=CASES, metavar='CASE')
    parser.add_argument('--program')
    parser.add_argument('--display-tests')
    parser.add_argument('--out', help='folder for screenshots and logs (default: a temporary one)')
    args = parser.parse_args()
    case = CASES[args.case]
    out = args.out or os.path.join(TOP, 'build', 'display', case.name)
    os.makedirs(out, exist_ok=True)
    # sway runs as an unprivileged user; so do the starts with little memory,
    # since fontconfig short of memory writes its caches empty.
    if (case.server == 'sway' or case.run == 'x11_low_memory') and os.getuid() == 0:
        become_unprivileged(args, out)
    global record
    record = open(os.path.join(out, 'checks.txt'), 'w')
    started = time.monotonic()
    print(f'--- {case.name}: {case.server}, {case.size[0]} x {case.size[1]}, '
          f'ratio {case.ratio:g}; output in {out}', flush=True)
    try:
        with Session(case.server, case.size, case.dpi, case.scale, log_dir=out) as session:
            os.environ.update(session.env)   # the accessibility bus is the session's
            globals()[case.run](case, session, args, out)
    except SessionError as error:
        report(False, f'the session starts: {error}')
    print(f'--- {case.name}: {failures} failed, {time.monotonic() - started:.0f} s', flush=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

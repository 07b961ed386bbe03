#!/usr/bin/python3
"""A long message's way to the screen, timed as the X server reports it.

Usage: bench/error_box_click.py [ROUNDS]    (5 by default; an idle machine)

Data flow: in each round, for each text (a short one, a megabyte of digits,
a megabyte in words), a fresh session (tests/system/session.py: Xvfb at
1920 x 1080 with openbox), the text put on the clipboard (xclip), the
program started (build/dev/app/shaft-weight) and the text pasted into Length
(xdotool: a click, Ctrl+A, Ctrl+V). Then Calc is pressed and, a tenth of a
second later, released through XTEST from this process, which listens to the
root window's structure events: each top-level window created from then on
gets a DAMAGE object before it can draw. From the release it reads when the
error box maps, and the last damage of its first burst of drawing (a burst
ends at 100 ms without damage): the box painted. The press moves the focus
out of the field, which Qt repaints: with a megabyte in it that repaint is
on the way too. Prints each start, then the medians.
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'system'))

from Xlib import X, display  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

from session import Session, wait_for  # noqa: E402
from x_server import XServer  # noqa: E402

PROGRAM = os.path.join(HERE, '..', 'build', 'dev', 'app', 'shaft-weight')
MEGABYTE = 1 << 20
TEXTS = {
    'short': 'x',
    'unbroken': '9' * MEGABYTE,
    'words': ('12 ab ' * (MEGABYTE // 6 + 1))[:MEGABYTE],
}
LENGTH = (156, 218)   # the Length field, in the main window
CALC = (300, 180)     # the Calc button


def box_after_release(d, root, calc):
    """Presses and releases Calc; (mapped, painted) in ms from the release."""
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    xtest.fake_input(d, X.MotionNotify, x=calc[0], y=calc[1])
    d.sync()
    time.sleep(0.3)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    time.sleep(0.1)
    while d.pending_events():
        d.next_event()
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    released = time.monotonic()
    created, mapped, last = set(), None, None
    while time.monotonic() - released < 30:
        if not d.pending_events():
            if last and time.monotonic() - last > 0.1:
                break
            time.sleep(0.0005)
            continue
        event = d.next_event()
        now = time.monotonic()
        if event.type == X.CreateNotify and not event.override:
            created.add(event.window.id)
            event.window.damage_create(damage.DamageReportRawRectangles)
        elif event.type == X.MapNotify and event.window.id in created and mapped is None:
            mapped = now
        elif event.type == d.extension_event.DamageNotify and mapped:
            last = now
    if not mapped or not last:
        raise RuntimeError('no error box within 30 s')
    return 1000 * (mapped - released), 1000 * (last - released)


def one_start(kind):
    with Session('openbox') as session:
        env = session.env
        clipboard = subprocess.Popen(['xclip', '-selection', 'clipboard', '-quiet'], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            clipboard.stdin.write(TEXTS[kind].encode())
            clipboard.stdin.close()
            program = session.start([PROGRAM])
            xs = XServer(env['DISPLAY'])
            main = wait_for(lambda: xs.mapped('Shaft Weight', program.pid), 10)
            if not main:
                raise RuntimeError('the main window did not open')
            x, y, _, _ = xs.client_rect(main)
            time.sleep(0.5)
            subprocess.run(['xdotool', 'mousemove', str(x + LENGTH[0]), str(y + LENGTH[1]), 'click', '1',
                            'key', 'ctrl+a', 'key', 'ctrl+v'], env=env, check=True)
            time.sleep(2.5)   # the paste taken in
            d = display.Display(env['DISPLAY'])
            d.damage_query_version()   # DAMAGE answers nothing else before it
            d.set_error_handler(lambda *error: None)   # a window gone before its DAMAGE object is made
            try:
                return box_after_release(d, d.screen().root, (x + CALC[0], y + CALC[1]))
            finally:
                d.close()
        finally:
            clipboard.kill()
            clipboard.wait()


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    times = {kind: [] for kind in TEXTS}
    for round_ in range(1, rounds + 1):
        for kind in TEXTS:
            mapped, painted = one_start(kind)
            times[kind].append((mapped, painted))
            print(f'round {round_} {kind:8}  box mapped {mapped:6.1f} ms  painted {painted:6.1f} ms '
                  'after the release', flush=True)
    print(f'medians of {rounds} starts each (load average now {os.getloadavg()[0]:.2f}):')
    for kind, rows in times.items():
        print(f'  {kind:8}  mapped {statistics.median(r[0] for r in rows):6.1f} ms  '
              f'painted {statistics.median(r[1] for r in rows):6.1f} ms')


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""The display cases: each one start of the program in a fresh session, named
by what it starts on (ctest runs each as display.NAME).

Data flow: display_checks.py runs a case by its name; CMake lists the names
at configure time (--names), so this module needs nothing beyond Python.
A case gives the session (a window manager on Xvfb, or a compositor), the
screen, the scale and how the desktop sets it, and which of
display_checks.py's runs it is for.

Usage: display_cases.py --names
"""
import sys
from typing import NamedTuple


class Case(NamedTuple):
    name: str
    server: str                     # session.py's server
    run: str                        # what the start is for: a function of display_checks.py
    size: tuple = (1920, 1080)
    dpi: int = None                 # Xft.dpi given through xrdb, as a desktop sets it
    qt_scale: float = None          # QT_SCALE_FACTOR
    scale: int = 1                  # the compositor's output scale
    clipboard: bool = False         # copying the result, pasting a NUL into the density

    @property
    def ratio(self):
        """Device pixels per logical pixel the program should draw at."""
        if self.server in ('weston', 'sway'):
            return self.scale
        return self.qt_scale or (self.dpi / 96 if self.dpi else 1)


def _cases():
    cases = []
    for wm in ('openbox', 'xfwm4', 'icewm', 'fluxbox'):
        cases += [
            Case(f'{wm}.1', wm, 'x11_full', clipboard=wm == 'openbox'),
            Case(f'{wm}.1_25', wm, 'x11_windows', dpi=120),
            Case(f'{wm}.2', wm, 'x11_windows', dpi=192),
        ]
        cases += [Case(f'{wm}.1280x720_2.start{n}', wm, 'x11_windows', size=(1280, 720), qt_scale=2)
                  for n in (1, 2, 3)]
    cases += [
        Case('openbox.pictures_1', 'openbox', 'x11_pictures'),
        Case('openbox.pictures_2', 'openbox', 'x11_pictures', qt_scale=2),
        Case('openbox.screen_reader', 'openbox', 'x11_screen_reader'),
        Case('openbox.low_memory_1', 'openbox', 'x11_low_memory'),
        Case('openbox.low_memory_2', 'openbox', 'x11_low_memory', qt_scale=2),
        Case('weston.1', 'weston', 'wayland_windows'),
        Case('weston.2', 'weston', 'wayland_windows', scale=2),
        Case('weston.1.title_bar', 'weston', 'wayland_title_bar'),
        Case('weston.2.title_bar', 'weston', 'wayland_title_bar', scale=2),
        Case('sway.1', 'sway', 'wayland_windows'),
        Case('sway.1.title_bar', 'sway', 'wayland_title_bar'),
    ]
    return {case.name: case for case in cases}


CASES = _cases()


if __name__ == '__main__' and sys.argv[1:] == ['--names']:
    print('\n'.join(CASES))

"""What an X server with a window manager holds about a program's windows.

Data flow: XServer connects to the session's display and reads, never
guesses: top-level windows from the window manager's client list
(_NET_CLIENT_LIST) by title and _NET_WM_PID, their properties
(WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE, _NET_WM_STATE, _MOTIF_WM_HINTS,
WM_NORMAL_HINTS, _NET_WM_ALLOWED_ACTIONS, _NET_WM_ICON), the client rectangle
and, with _NET_FRAME_EXTENTS, the frame on screen, and the work area
(_NET_WORKAREA, the screen where a manager gives none). It sends what a
window manager or a pager sends (_NET_WM_STATE requests, WM_DELETE_WINDOW)
and grabs the screen's pixels of a window.
"""
import time

from PIL import Image
from Xlib import X, Xatom, Xutil, display, error, protocol

from session import wait_for

# _MOTIF_WM_HINTS bits
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 2, 4, 8, 16, 32
MWM_DECOR_MENU, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 16, 32, 64


def frame_offers(xs, window, fixed):
    """What a window asks of the window manager for its frame, as checks
    report it, [(ok, text)]: its Motif hints offer move and close (and
    resize unless fixed), a window menu, no minimise or maximise; for a fixed
    window, the manager offers neither maximise nor resize
    (_NET_WM_ALLOWED_ACTIONS, which holds None where the manager sets none)."""
    mwm = xs.prop(window, '_MOTIF_WM_HINTS') or [0, 0, 0]
    functions, decorations = mwm[1], mwm[2]
    wanted = MWM_FUNC_MOVE | MWM_FUNC_CLOSE | (0 if fixed else MWM_FUNC_RESIZE)
    offers = [(functions == wanted and not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE)
               and bool(decorations & MWM_DECOR_MENU),
               f'Motif hints offer move{"" if fixed else ", resize"} and close, a window menu, '
               f'no minimise or maximise (functions {functions:#x}, decorations {decorations:#x})')]
    if fixed:
        actions = [a.replace('_NET_WM_ACTION_', '') for a in xs.names(window, '_NET_WM_ALLOWED_ACTIONS')]
        offers.append((not any('MAXIMIZE' in a or a == 'RESIZE' for a in actions),
                       f'the window manager offers neither maximise nor resize '
                       f'(_NET_WM_ALLOWED_ACTIONS: {", ".join(actions)})'))
    return offers


class XServer:
    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root

    def atom(self, name):
        return self.d.intern_atom(name)

    def name(self, atom):
        return self.d.get_atom_name(atom)

    def prop(self, window, name, kind=X.AnyPropertyType):
        try:
            value = window.get_full_property(self.atom(name), kind)
        except error.BadWindow:
            return None
        return list(value.value) if value is not None else None

    def names(self, window, name):
        """An atom-list property as names, without its common prefix."""
        return [self.name(a) for a in self.prop(window, name) or []]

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

    def mapped(self, title, pid):
        """The managed, viewable window of that title and process, or None."""
        for window in self.clients():
            try:
                if self.title(window) != title or (self.prop(window, '_NET_WM_PID') or [None])[0] != pid:
                    continue
                if window.get_attributes().map_state == X.IsViewable:
                    return window
            except error.BadWindow:  # gone while looking
                continue
        return None

    def find(self, title, pid, seconds=30):
        return wait_for(lambda: self.mapped(title, pid), seconds, 0.1)

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.BadWindow:
            return False

    def screen_rect(self):
        geometry = self.root.get_geometry()
        return (0, 0, geometry.width, geometry.height)

    def workarea(self):
        """The desktop's work area; the whole screen where the manager names none."""
        area = self.prop(self.root, '_NET_WORKAREA')
        return tuple(area[:4]) if area else self.screen_rect()

    def client_rect(self, window):
        geometry = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, geometry.width, geometry.height)

    def extents(self, window):
        """left, right, top, bottom of the frame, or None before the manager sets them."""
        value = self.prop(window, '_NET_FRAME_EXTENTS')
        return tuple(value) if value else None

    def frame_rect(self, window):
        x, y, w, h = self.client_rect(window)
        left, right, top, bottom = self.extents(window) or (0, 0, 0, 0)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def settled_frame(self, window, seconds=10.0, still=0.5):
        """The frame once the manager has framed the window (its extents set)
        and neither has changed for `still` seconds; None when it kept moving."""
        last, since = None, None
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                now = (self.client_rect(window), self.extents(window))
            except error.BadWindow:
                return None
            if now != last or now[1] is None:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= still:
                return self.frame_rect(window)
            time.sleep(0.05)
        return None

    def normal_hints(self, window):
        """WM_NORMAL_HINTS as a dict of what its flags say is given."""
        hints = window.get_wm_normal_hints()
        if hints is None:
            return {}
        given = {}
        for flag, key, fields in ((Xutil.PMinSize, 'min', ('min_width', 'min_height')),
                                  (Xutil.PMaxSize, 'max', ('max_width', 'max_height')),
                                  (Xutil.PBaseSize, 'base', ('base_width', 'base_height')),
                                  (Xutil.PResizeInc, 'inc', ('width_inc', 'height_inc'))):
            if hints.flags & flag:
                given[key] = tuple(getattr(hints, f) for f in fields)
        return given

    def send_state(self, window, action, first, second=None):
        """A _NET_WM_STATE request as a pager or a key binding sends it (action 1: add)."""
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom('_NET_WM_STATE'),
            data=(32, [action, self.atom(first), self.atom(second) if second else 0, 1, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def close(self, window):
        """WM_DELETE_WINDOW, as a title bar's close button sends it."""
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom('WM_PROTOCOLS'),
            data=(32, [self.atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.d.flush()

    def shot(self, window, path):
        """The window's client area as the screen shows it (the part on it)."""
        x, y, w, h = self.client_rect(window)
        _, _, width, height = self.screen_rect()
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, width), min(y + h, height)
        raw = self.root.get_image(left, top, right - left, bottom - top, X.ZPixmap, 0xffffffff)
        Image.frombytes('RGB', (right - left, bottom - top), raw.data, 'raw', 'BGRX').save(path)
        return path


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah

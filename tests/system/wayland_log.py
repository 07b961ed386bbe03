"""What a Wayland client and its compositor said to each other, from the
client's protocol log (WAYLAND_DEBUG=client).

Data flow: read(path) goes through the log line by line and follows each
xdg_toplevel from its creation (object ids are reused: a toplevel made after
another was destroyed is another window) with its title and parent, the
size constraints it asked for, the state requests it sent, the configures
it received and acknowledged, and the size of every buffer attached to its
surface, each with its line in the log (the log's own times are the
wall clock's, cut to 32 bits; a line number tells what came after what). Protocol errors are collected too. The checks of a display test
read these Toplevel records; nothing here decides what is right.
"""
import re

STATE_REQUESTS = ('set_maximized', 'unset_maximized', 'set_fullscreen', 'unset_fullscreen', 'set_minimized')
LINE = re.compile(r'^\[\s*[0-9.]+\]\s+(->\s+)?(\w+)@(\d+)\.(\w+)\((.*)\)\s*$')


class Toplevel:
    def __init__(self, number, toplevel, surface):
        self.number = number          # creation order among the log's toplevels
        self.id = toplevel            # the xdg_toplevel object id
        self.surface = surface        # the wl_surface object id
        self.title = None
        self.parents = []             # set_parent arguments: toplevel ids, or None
        self.min_sizes = []           # each set_min_size (w, h), in order
        self.max_sizes = []
        self.requests = []            # (line, name) of set_/unset_ maximized, fullscreen, minimized
        self.configures = []          # (line, width, height, states byte length) received
        self.acks = []                # (line, serial) acknowledged
        self.buffers = []             # (line, width, height) of each buffer attached
        self.destroyed = False

    def sizes_after(self, line):
        return [(w, h) for at, w, h in self.buffers if at > line]

    def __repr__(self):
        return f'xdg_toplevel@{self.id} "{self.title}"'


class Log:
    def __init__(self):
        self.toplevels = []
        self.errors = []
        self.lines = 0

    def by_title(self, title):
        return [t for t in self.toplevels if t.title == title]


def _args(text):
    return [a.strip() for a in re.split(r',(?![^(]*\))', text)] if text.strip() else []


def read(path):
    log = Log()
    xdg_surfaces = {}     # xdg_surface id -> wl_surface id
    toplevel_of = {}      # xdg_surface id -> Toplevel (live)
    live = {}             # xdg_toplevel id -> Toplevel (live)
    by_surface = {}       # wl_surface id -> Toplevel (live)
    buffers = {}          # wl_buffer id -> (w, h), as last created
    with open(path, encoding='utf-8', errors='replace') as f:
        for text in f:
            log.lines += 1
            m = LINE.match(text)
            if not m:
                continue
            request, interface, number, method, rest = m.groups()
            when, number, args = log.lines, int(number), _args(rest)
            if interface == 'wl_display' and method == 'error':
                log.errors.append(text.strip())
            elif interface == 'xdg_wm_base' and method == 'get_xdg_surface':
                xdg_surfaces[_id(args[0])] = _id(args[1])
            elif interface == 'xdg_surface' and method == 'get_toplevel':
                t = Toplevel(len(log.toplevels), _id(args[0]), xdg_surfaces.get(number))
                log.toplevels.append(t)
                live[t.id] = toplevel_of[number] = by_surface[t.surface] = t
            elif interface == 'xdg_surface' and number in toplevel_of:
                t = toplevel_of[number]
                if method == 'ack_configure':
                    t.acks.append((when, int(args[0])))
                elif method == 'destroy':
                    del toplevel_of[number]
            elif interface == 'xdg_toplevel' and number in live:
                t = live[number]
                if method == 'set_title':
                    t.title = rest.strip().strip('"')
                elif method == 'set_parent':
                    t.parents.append(None if args[0] == 'nil' else _id(args[0]))
                elif method in ('set_min_size', 'set_max_size'):
                    (t.min_sizes if method == 'set_min_size' else t.max_sizes).append((int(args[0]), int(args[1])))
                elif method in STATE_REQUESTS and request:
                    t.requests.append((when, method))
                elif method == 'configure' and not request:
                    t.configures.append((when, int(args[0]), int(args[1]), int(re.sub(r'\D', '', args[2]) or 0)))
                elif method == 'destroy':
                    t.destroyed = True
                    del live[number]
                    if by_surface.get(t.surface) is t:
                        del by_surface[t.surface]
            elif interface == 'wl_shm_pool' and method == 'create_buffer':
                buffers[_id(args[0])] = (int(args[2]), int(args[3]))
            elif interface == 'wl_surface' and method == 'attach' and number in by_surface:
                if args[0] != 'nil' and _id(args[0]) in buffers:
                    w, h = buffers[_id(args[0])]
                    by_surface[number].buffers.append((when, w, h))
    return log


def _id(text):
    """The number of 'new id xdg_toplevel@12' or 'wl_surface@7'."""
    return int(text.rsplit('@', 1)[1])

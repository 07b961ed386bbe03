#!/usr/bin/python3
"""A display session for the system tests, started and ended as one.

Data flow: Session(server, ...) starts the display server, a session bus
and the accessibility bus, and the window manager or compositor, each in a
process group of its own, and waits on each until it answers:
  X11      Xvfb at a screen size on the first free display of a range
           (SHAFT_X_DISPLAYS, e.g. "150-179"; any free one when unset),
           optionally with Xft.dpi given through xrdb as a desktop gives it,
           then one of the window managers openbox, xfwm4 (compositor off),
           icewm or fluxbox, waited on until it manages the screen
           (_NET_SUPPORTING_WM_CHECK); "bare" starts none;
  Wayland  weston or sway on their headless backends at an output scale.
           sway runs as an unprivileged user (made when missing, as root)
           with its own runtime directory; everything started in that
           session, the program included, runs as that user.
Session.env is the environment for programs run in it (DISPLAY or
WAYLAND_DISPLAY, the buses, HOME, XDG_RUNTIME_DIR, and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON, so Qt programs join the accessibility bus);
Session.start() runs one there and ends it with the rest. Leaving the
session ends every process group it started, newest first, and removes its
folder: it ends nothing it did not start. Each process it starts is also
ended by the kernel when the process that started it dies (a test ended on
its time limit).

Command-line form, for scripts: runs COMMAND in a fresh session, ends the
session and exits with COMMAND's status (2 when the session cannot start).

Usage: session.py [--server NAME] [--size WxH] [--dpi N] [--scale N]
                  [--log-dir DIR] [--no-buses] -- COMMAND [ARG ...]
"""
import argparse
import ctypes
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

X11_MANAGERS = {
    'openbox': ['openbox', '--sm-disable'],
    'xfwm4': ['xfwm4', '--compositor=off', '--sm-client-disable'],
    'icewm': ['icewm'],
    'fluxbox': ['fluxbox'],
}
WAYLAND = ('weston', 'sway')
SERVERS = ('bare', *X11_MANAGERS, *WAYLAND)
SWAY_USER = 'shaft-test'       # the unprivileged user sway runs as
START_SECONDS = 30             # what any one piece may take to answer
PR_SET_PDEATHSIG = 1


def unprivileged_user():
    """The user sway runs as where this runs as root: SWAY_USER, made when missing."""
    try:
        return pwd.getpwnam(SWAY_USER)
    except KeyError:
        subprocess.run(['useradd', '--system', '--no-create-home', '--home-dir', '/nonexistent',
                        '--shell', '/usr/sbin/nologin', SWAY_USER], check=True)
        return pwd.getpwnam(SWAY_USER)


class SessionError(RuntimeError):
    """The session could not be started; the message says which piece."""


def _end_with_parent():
    """In a started process: SIGTERM when the process that started it dies, so
    that a test killed on its time limit leaves no session behind."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_for(condition, seconds, pause=0.05):
    """condition()'s first true value within seconds, else its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(pause)


def wait_until(condition, seconds, what):
    """condition()'s first true value within seconds; SessionError after."""
    value = wait_for(condition, seconds)
    if not value:
        raise SessionError(f'{what}: not within {seconds} s')
    return value


def x_displays():
    """The X display numbers this session may take: SHAFT_X_DISPLAYS ("150-179"),
    or None for any free one."""
    given = os.environ.get('SHAFT_X_DISPLAYS')
    if not given:
        return None
    first, _, last = given.partition('-')
    return range(int(first), int(last or first) + 1)


class Session:
    def __init__(self, server='openbox', size=(1920, 1080), dpi=None, scale=1, log_dir=None, buses=True):
        if server not in SERVERS:
            raise ValueError(f'unknown server {server!r}; one of {", ".join(SERVERS)}')
        self.server = server
        self.size = size
        self.dpi = dpi
        self.scale = scale
        self.wayland = server in WAYLAND
        self.buses = buses
        self.user = unprivileged_user() if server == 'sway' and os.getuid() == 0 else None
        self.dir = tempfile.mkdtemp(prefix='shaft-session-')
        self.log_dir = log_dir or self.dir
        os.makedirs(self.log_dir, exist_ok=True)
        self._groups = []     # (Popen, what) of each process group started, oldest first
        self.display = None   # ':N' on X11
        self.env = self._base_env()

    # -- starting ---------------------------------------------------------

    def __enter__(self):
        try:
            if self.wayland:
                self._start_compositor()
            else:
                self._start_x_server()
            if self.buses:
                self._start_buses()          # before the window manager: xfwm4 reads its settings there
            if not self.wayland:
                self._start_manager()
        except BaseException:
            self.end()
            raise
        return self

    def __exit__(self, *exc):
        self.end()

    def _base_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('QT_', 'WAYLAND_', 'DBUS_', 'XDG_', 'SWAYSOCK', 'AT_SPI'))
               and k not in ('DISPLAY', 'XAUTHORITY', 'HOME', 'GDK_BACKEND', 'SDL_VIDEODRIVER')}
        home = os.path.join(self.dir, 'home')
        runtime = os.path.join(self.dir, 'runtime')
        for folder in (home, runtime):
            os.mkdir(folder, 0o700)
            if self.user:
                os.chown(folder, self.user.pw_uid, self.user.pw_gid)
        if self.user:
            os.chmod(self.dir, 0o711)   # the user passes through to its own folders
            env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                   XDG_SESSION_TYPE='wayland' if self.wayland else 'x11',
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
        if not self.buses:
            # no bus, and none started behind the session's back (D-Bus's autolaunch)
            env.update(DBUS_SESSION_BUS_ADDRESS='disabled:')
            del env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON']
        return env

    def start(self, argv, what=None, log=None, env=None, **popen):
        """argv started in this session in a process group of its own, as the
        session's user, its output to log (a file name in log_dir); ended
        with the session."""
        what = what or os.path.basename(argv[0])
        if self.user:
            popen.update(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[])
        with open(os.path.join(self.log_dir, log or f'{what}.log'), 'wb') as out:   # the child has its own
            process = subprocess.Popen(argv, env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.STDOUT, start_new_session=True,
                                       preexec_fn=_end_with_parent, **popen)
        self._groups.append((process, what))
        return process

    def _alive(self, process, what):
        if process.poll() is not None:
            raise SessionError(f'{what} ended at once (status {process.returncode}); '
                               f'see {self.log_dir}/{what}.log')
        return True

    def _start_x_server(self):
        numbers = x_displays()
        candidates = [n for n in numbers if not os.path.exists(f'/tmp/.X{n}-lock')] if numbers else [None]
        for number in candidates:
            read, write = os.pipe()
            argv = ['Xvfb'] + ([f':{number}'] if number is not None else []) + [
                '-displayfd', str(write), '-screen', '0', f'{self.size[0]}x{self.size[1]}x24',
                '-nolisten', 'tcp', '-noreset']
            xvfb = self.start(argv, 'Xvfb', pass_fds=(write,))
            os.close(write)
            with os.fdopen(read) as pipe:
                answer = pipe.readline().strip()   # written once the server listens
            if answer:
                self.display = ':' + answer
                break
            xvfb.wait()                            # that display was taken meanwhile
            self._groups.remove((xvfb, 'Xvfb'))
        if self.display is None:
            raise SessionError(f'Xvfb found no free display among {numbers or "all"}')
        self.env['DISPLAY'] = self.display
        if self.dpi:
            subprocess.run(['xrdb', '-merge'], input=f'Xft.dpi: {self.dpi}\n', text=True,
                           env=self.env, check=True)

    def _start_manager(self):
        if self.server == 'bare':
            return
        manager = self.start(X11_MANAGERS[self.server], self.server)
        wait_until(lambda: self._alive(manager, self.server) and self._managed(),
                   START_SECONDS, f'{self.server} managing {self.display}')

    def _managed(self):
        """Whether a window manager has announced itself on the root window
        (_NET_SUPPORTING_WM_CHECK naming a window that names itself)."""
        result = subprocess.run(['xprop', '-root', '-notype', '_NET_SUPPORTING_WM_CHECK'],
                                env=self.env, capture_output=True, text=True)
        if 'window id #' not in result.stdout:
            return False
        window = result.stdout.split('#')[-1].strip()
        check = subprocess.run(['xprop', '-id', window, '-notype', '_NET_SUPPORTING_WM_CHECK'],
                               env=self.env, capture_output=True, text=True)
        return window in check.stdout

    def _start_compositor(self):
        runtime = self.env['XDG_RUNTIME_DIR']
        width, height = self.size
        if self.server == 'weston':
            socket = f'shaft-system-{os.getpid()}'
            compositor = self.start(['weston', '--backend=headless-backend.so', f'--width={width}',
                                     f'--height={height}', f'--scale={self.scale}', f'--socket={socket}',
                                     '--idle-time=0', '--no-config'], 'weston')
            wait_until(lambda: self._alive(compositor, 'weston') and os.path.exists(os.path.join(runtime, socket)),
                       START_SECONDS, 'weston listening')
        else:
            config = os.path.join(self.dir, 'sway.config')
            with open(config, 'w') as f:
                f.write(f'output HEADLESS-1 mode {width}x{height} scale {self.scale}\n'
                        'default_border normal\ndefault_floating_border normal\n')
            os.chmod(config, 0o644)
            compositor = self.start(['sway', '--config', config], 'sway', env={
                'WLR_BACKENDS': 'headless', 'WLR_LIBINPUT_NO_DEVICES': '1', 'WLR_RENDERER': 'pixman'})
            sockets = wait_until(
                lambda: self._alive(compositor, 'sway') and glob.glob(os.path.join(runtime, 'sway-ipc.*.sock'))
                and glob.glob(os.path.join(runtime, 'wayland-*[0-9]')), START_SECONDS, 'sway listening')
            socket = os.path.basename(sockets[0])
            self.env['SWAYSOCK'] = glob.glob(os.path.join(runtime, 'sway-ipc.*.sock'))[0]
        self.env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM='wayland')

    def _start_buses(self):
        read, write = os.pipe()
        self.start(['dbus-daemon', '--session', '--nofork', '--nopidfile', f'--print-address={write}',
                    f'--address=unix:path={self.env["XDG_RUNTIME_DIR"]}/bus'], 'dbus-daemon',
                   pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise SessionError('dbus-daemon gave no address')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address
        # Asking the session bus for the accessibility bus starts it (D-Bus
        # activation of at-spi-bus-launcher), in the bus's process group.
        wait_until(self._a11y_address, START_SECONDS, 'the accessibility bus')

    def _a11y_address(self):
        result = subprocess.run(['dbus-send', '--session', '--print-reply=literal', '--dest=org.a11y.Bus',
                                 '/org/a11y/bus', 'org.a11y.Bus.GetAddress'],
                                env=self.env, capture_output=True, text=True, **self._as_user())
        return result.stdout.strip() if result.returncode == 0 else None

    def _as_user(self):
        return dict(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[]) if self.user else {}

    def run(self, argv, **kwargs):
        """argv run to its end in this session as its user (subprocess.run)."""
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, **self._as_user(), **kwargs)

    # -- ending -----------------------------------------------------------

    def end(self):
        """Ends every process group this session started, newest first (TERM,
        then KILL after a grace), and removes its folder."""
        while self._groups:
            process, _ = self._groups.pop()
            for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(grace)
                    break
                except subprocess.TimeoutExpired:
                    continue
            # what else the group still holds (children that outlived their leader)
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.dir and os.path.isdir(self.dir):
            shutil.rmtree(self.dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--server', default='openbox', choices=SERVERS)
    parser.add_argument('--size', default='1920x1080')
    parser.add_argument('--dpi', type=int, help='Xft.dpi given through xrdb (120 for 125 %%)')
    parser.add_argument('--scale', type=int, default=1, help='the compositor\'s output scale')
    parser.add_argument('--log-dir')
    parser.add_argument('--no-buses', action='store_true', help='no session and accessibility bus')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ['--'] else args.command
    if not command:
        parser.error('no command given')
    size = tuple(int(n) for n in args.size.split('x'))
    try:
        with Session(args.server, size, args.dpi, args.scale, args.log_dir, not args.no_buses) as session:
            return session.run(command).returncode
    except SessionError as error:
        print(f'session: {error}', file=sys.stderr)
        return 2


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Checks the Windows build as a Windows user meets it, under Wine.

Data flow: ctest runs this in the Windows build (build/windows, label
"windows"), one group of checks per test, in the order below, inside the Wine
session tests/system/wine_session.sh keeps for them (a fresh prefix set up
like a Windows machine, on Xvfb with openbox). It reads the build's files
(the executables, the installer and the folder the installer was made from),
runs the installer and the installed programs through Wine, uses the windows
through xdotool as a person would (at their controls' places: Wine gives the
accessibility bus nothing of a Windows program), waits until what it expects
holds, with a time limit, and reads what Windows and the X server show: the
prefix's files and registry, the installer's controls and the processes with
their tokens (tests/system/windows_probe.exe), X properties and frames
(x_server.py), the clipboard (xclip). Screenshots of the windows go to
BUILD_DIR/screenshots.

Groups:
  headers        the executables' and the installer's headers, read with
                 pefile: the program a GUI program, the parts-list command a
                 console program, both importing only Windows' own DLLs and
                 carrying version information; the program's icon and
                 manifest (Windows versions, elevation); the installer's
                 manifest
  older_windows  the installer on Windows 7, 8.1 and 10 version 1803 (the
                 prefix's reported version): refused, silently too, with exit
                 status 2 and nothing installed
  install        the installer run silently on Windows 10 version 1809: the
                 user's folder, Start-menu shortcut and Add/Remove Programs
                 entry, no administrator rights asked
  wizard         the installer's pages from the keyboard, started as an
                 administrator's desktop under User Account Control starts it;
                 "Run Shaft Weight" on its last page starts the program as the
                 installer's child, with the installer's token
  program        the installed program used through its windows
  locale         the decimal separator from the regional settings
  list           the installed parts-list command run on lists (tests/list)
                 given on standard input, with each decimal separator
  uninstall      the uninstaller run silently, waited for until it and the
                 copy it relaunches have ended: nothing left

One PASS/FAIL line per check; exit status 1 on a failure.

Usage: wine_checks.py GROUP BUILD_DIR
"""
import glob
import itertools
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import pefile
from Xlib import error as xerror

from session import wait_for
from x_server import XServer, frame_offers

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LISTS = os.path.join(TOP, 'tests', 'list')
NAME = 'Shaft Weight'
PUBLISHER = 'Koldan Engineering'
EXE = 'shaft-weight.exe'
LIST_EXE = 'shaft-weight-list.exe'
MAIN_TITLE = 'Shaft Weight'
BROCHURE_TITLE = 'Resume'
MAIN_CLIENT = (342, 415)       # the main window's client, fixed
WAIT = 30                      # seconds any one expected thing may take to hold
UNINSTALL_KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\example.koldan.ShaftWeight'
ERROR_TITLE = 'shaft-weight'  # the executable's name up to its first ".", first character as it stands
# DLLs every Windows 10 has; the program may import nothing else.
WINDOWS_DLLS = {
    'advapi32.dll', 'comdlg32.dll', 'dwmapi.dll', 'gdi32.dll', 'imm32.dll', 'kernel32.dll', 'msvcrt.dll',
    'ole32.dll', 'oleaut32.dll', 'setupapi.dll', 'shell32.dll', 'shlwapi.dll', 'user32.dll', 'userenv.dll',
    'uxtheme.dll', 'version.dll', 'winmm.dll', 'ws2_32.dll', 'netapi32.dll', 'wtsapi32.dll', 'd3d11.dll',
    'dxgi.dll', 'd2d1.dll', 'dwrite.dll', 'authz.dll', 'mpr.dll', 'crypt32.dll', 'bcrypt.dll', 'comctl32.dll',
    'shcore.dll', 'ntdll.dll', 'd3d9.dll',
}
WINDOWS_10 = '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'  # supportedOS: Windows 10 and 11
# The prefix's reported Windows: winecfg's name and the build number.
OLDER_WINDOWS = [('Windows 7', 'win7', None), ('Windows 8.1', 'win81', None),
                 ('Windows 10 version 1803', 'win10', 17134)]
OLDEST_WINDOWS = ('Windows 10 version 1809', 'win10', 17763)


failures = 0


def report(ok, text):
    global failures
    print(('PASS: ' if ok else 'FAIL: ') + text, flush=True)
    if not ok:
        failures += 1
    return ok


def windows_own(dll):
    return dll in WINDOWS_DLLS or dll.startswith('api-ms-win-')  # API sets: Windows' own names


# ---- headers

def manifest_of(pe):
    """The RT_MANIFEST resource as an element tree, or None."""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE') else []:
        if kind.id == pefile.RESOURCE_TYPE['RT_MANIFEST']:
            leaf = kind.directory.entries[0].directory.entries[0]
            return ElementTree.fromstring(pe.get_data(leaf.data.struct.OffsetToData, leaf.data.struct.Size))
    return None


def manifest_facts(root):
    """(requested execution levels, supported Windows ids, DPI awareness,
    the assemblies it depends on) of a manifest."""
    def named(name, within=root):
        return [e for e in within.iter() if e.tag.rsplit('}', 1)[-1] == name]
    levels = [e.get('level') for e in named('requestedExecutionLevel')]
    supported = sorted(e.get('Id').lower() for e in named('supportedOS'))
    awareness = [e.text for e in named('dpiAwareness')]
    dependencies = [(e.get('name'), e.get('version'))
                    for d in named('dependentAssembly') for e in named('assemblyIdentity', d)]
    return levels, supported, awareness, dependencies


def version_strings(pe):
    strings = {}
    for info in getattr(pe, 'FileInfo', []):
        for entry in info:
            for table in getattr(entry, 'StringTable', []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def project_version(build):
    with open(os.path.join(build, 'CMakeCache.txt')) as f:
        return re.search(r'^CMAKE_PROJECT_VERSION:STATIC=(.*)$', f.read(), re.M).group(1)


def installer_of(build):
    found = glob.glob(os.path.join(build, 'ShaftWeight-*-setup.exe'))
    return found[0] if len(found) == 1 else None


def imports_of(pe):
    return sorted({entry.dll.decode().lower() for entry in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', [])} |
                  {entry.dll.decode().lower() for entry in getattr(pe, 'DIRECTORY_ENTRY_DELAY_IMPORT', [])})


def check_executable(build, name, subsystem, kind):
    """An executable's subsystem, imports and version information; its pefile.PE."""
    path = os.path.join(build, 'app', name)
    pe = pefile.PE(path)
    given = pe.OPTIONAL_HEADER.Subsystem
    report(given == pefile.SUBSYSTEM_TYPE[subsystem], f'{name}: {kind} (subsystem {given})')
    imports = imports_of(pe)
    foreign = [d for d in imports if not windows_own(d)]
    report(bool(imports) and not foreign,
           f'{name} imports only Windows 10\'s own DLLs ({", ".join(imports)}); others: {foreign}')
    version = project_version(build)
    strings = version_strings(pe)
    wanted = {'ProductName': NAME, 'CompanyName': PUBLISHER, 'OriginalFilename': name, 'FileVersion': version,
              'ProductVersion': version}
    report(all(strings.get(k) == v for k, v in wanted.items()),
           f'{name}: version information {", ".join(f"{k} {strings.get(k)!r}" for k in wanted)}')
    print(f'    {name}: {os.path.getsize(path) / 1e6:.1f} MB')
    return pe


def headers(build):
    pe = check_executable(build, EXE, 'IMAGE_SUBSYSTEM_WINDOWS_GUI', 'a GUI program, no console')
    sizes = []
    for kind in getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None) and pe.DIRECTORY_ENTRY_RESOURCE.entries or []:
        if kind.id == pefile.RESOURCE_TYPE['RT_GROUP_ICON']:
            leaf = kind.directory.entries[0].directory.entries[0]
            group = pe.get_data(leaf.data.struct.OffsetToData, leaf.data.struct.Size)
            count = int.from_bytes(group[4:6], 'little')
            sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
    report(sizes == [16, 24, 32, 48, 64, 96, 128, 256], f'{EXE}: icon with the sizes {sizes}')
    manifest = manifest_of(pe)
    if report(manifest is not None, f'{EXE} carries a manifest'):
        level, supported, awareness, dependencies = manifest_facts(manifest)
        report(level == ['asInvoker'], f'{EXE}\'s manifest: runs as whoever starts it ({level})')
        report(supported == [WINDOWS_10], f'{EXE}\'s manifest: supported Windows is 10 and 11 alone ({supported})')
        report(any('PerMonitorV2' in (a or '') for a in awareness)
               and ('Microsoft.Windows.Common-Controls', '6.0.0.0') in dependencies,
               f'{EXE}\'s manifest: per-monitor DPI awareness ({awareness}), common controls 6 ({dependencies})')
    check_executable(build, LIST_EXE, 'IMAGE_SUBSYSTEM_WINDOWS_CUI', 'a console program')

    installer = installer_of(build)
    if not report(installer is not None, f'one installer: {installer}'):
        return
    manifest = manifest_of(pefile.PE(installer, fast_load=False))
    if report(manifest is not None, 'the installer carries a manifest'):
        level, supported, _, _ = manifest_facts(manifest)
        report(level == ['asInvoker'],
               f'the installer\'s manifest asks for no administrator rights: {level} '
               '(a program it starts gets the token of the user who started it)')
        report(WINDOWS_10 in supported,
               f'the installer\'s manifest names Windows 10, so its version check reads the version as it is '
               f'({len(supported)} supportedOS)')
    print(f'    {os.path.basename(installer)}: {os.path.getsize(installer) / 1e6:.1f} MB')


# ---- Wine

def run_to_files(command, stdin=None, timeout=None):
    """Runs a Wine command (standard input from the file object stdin, else
    none) and returns its exit status and output as bytes. The output goes
    through files, not pipes: the first Windows process of a prefix starts
    Wine's own (services, the desktop), which keep whatever it was given open
    until the prefix ends, so a pipe would never close."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, stdin=stdin or subprocess.DEVNULL, stdout=out, stderr=err,
                                timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, status, out.read(), err.read())


def wine(*args, check=True):
    """A Wine command run to its end; its output as text."""
    run = run_to_files(['wine', *args])
    result = subprocess.CompletedProcess(run.args, run.returncode, run.stdout.decode('utf-8', 'replace'),
                                         run.stderr.decode('utf-8', 'replace'))
    if check:
        result.check_returncode()
    return result


def exit_status(process, seconds):
    """The process's exit status once it ends, None if it is still running."""
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        return None


def wait_wineserver(seconds=120):
    """Waits until every Windows process of the prefix has ended (the
    wineserver ends after the last); False when that takes longer."""
    try:
        subprocess.run(['wineserver', '-w'], check=False, timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def reg_values(key):
    """{name: data} of a registry key's values; None when there is no such key."""
    run = wine('reg', 'query', key, check=False)
    if run.returncode != 0:
        return None
    values = {}
    for line in run.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith('REG_'):
            values[parts[0]] = parts[2].strip()
    return values


def expand(text):
    """A Windows path with its %VARIABLES% expanded, as cmd sees them."""
    return wine('cmd', '/c', 'echo', text).stdout.strip()


def unix_path(windows):
    return wine('winepath', '-u', windows).stdout.strip()


def windows_path(unix):
    return wine('winepath', '-w', unix).stdout.strip()


def set_windows(winecfg_name, build):
    """Makes the prefix report that Windows; returns the version it reports."""
    wine('winecfg', '-v', winecfg_name)
    if build is not None:
        key = r'HKLM\Software\Microsoft\Windows NT\CurrentVersion'
        for value in ('CurrentBuild', 'CurrentBuildNumber'):
            wine('reg', 'add', key, '/v', value, '/d', str(build), '/f')
    wait_wineserver()
    return wine('cmd', '/c', 'ver').stdout.strip()


def set_decimal(separator):
    wine('reg', 'add', r'HKCU\Control Panel\International', '/v', 'sDecimal', '/d', separator, '/f')
    wait_wineserver()


def probe(build, *args):
    return wine(os.path.join(build, 'tests', 'windows_probe.exe'), *args, check=False).stdout


def processes(build, name):
    """{pid: {'parent': ..., 'elevated': ..., ...}} of the running processes of that executable."""
    out = {}
    for line in probe(build, 'processes', name).splitlines():
        fields = dict(f.split('=', 1) for f in line.split() if '=' in f)
        out[fields.pop('pid')] = fields
    return out


def controls(build, title):
    """[(class, state, text)] of the shown window whose title starts with title."""
    out = []
    for line in probe(build, 'controls', title).splitlines():
        head, _, text = line.partition(': ')
        kind, *state = head.split()
        out.append((kind, state, text))
    return out


class Installed:
    """Where the installer puts things for the prefix's user."""

    def __init__(self):
        self.folder_windows = expand(r'%LOCALAPPDATA%\Programs') + '\\' + NAME
        self.folder = os.path.realpath(unix_path(self.folder_windows))
        self.exe_windows = self.folder_windows + '\\' + EXE
        self.list_windows = self.folder_windows + '\\' + LIST_EXE
        programs = os.path.join(unix_path(expand(r'%APPDATA%')), 'Microsoft', 'Windows', 'Start Menu', 'Programs')
        self.shortcut = os.path.join(os.path.realpath(programs), NAME + '.lnk')
        # Where an installer for all users puts them.
        self.elsewhere = [os.path.realpath(unix_path(expand(r'%ProgramW6432%') + '\\' + NAME)),
                          os.path.join(os.path.realpath(unix_path(expand(r'%ProgramData%'))), 'Microsoft', 'Windows',
                                       'Start Menu', 'Programs', NAME + '.lnk')]

    def files(self):
        return sorted(os.path.relpath(p, self.folder) for p in tree(self.folder) if os.path.isfile(p))

    def left(self):
        """Whatever of the installation is still there."""
        left = [p for place in [self.folder, self.shortcut] + self.elsewhere for p in tree(place)]
        return [os.path.relpath(p, os.environ['WINEPREFIX']) for p in left]


def tree(folder):
    """The folder (or file) and everything in it, if it is there."""
    if not os.path.lexists(folder):
        return []
    out = [folder]
    for root, folders, files in os.walk(folder):
        out += [os.path.join(root, name) for name in folders + files]
    return out


def refused(installed):
    """What says an installer run refused: nothing of the installation, no entry."""
    left = installed.left()
    entries = [e for e in (reg_values(UNINSTALL_KEY), reg_values(UNINSTALL_KEY.replace('HKCU', 'HKLM'))) if e]
    return not left and not entries, f'left: {left}, Add/Remove Programs entries: {entries}'


def older_windows(build):
    installer = installer_of(build)
    installed = Installed()
    for name, winecfg_name, number in OLDER_WINDOWS:
        reported = set_windows(winecfg_name, number)
        status = wine(installer, '/S', check=False).returncode
        finished = wait_wineserver()
        nothing, seen = refused(installed)
        report(status == 2 and finished and nothing,
               f'{name} ("{reported}"): the silent installer refuses with status {status} and installs nothing '
               f'({seen})')

    # As a person meets it: the installer started on Windows 7 says why and ends.
    name, winecfg_name, number = OLDER_WINDOWS[0]
    set_windows(winecfg_name, number)
    xs = XServer(os.environ['DISPLAY'])
    run = subprocess.Popen(['wine', installer], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    title = f'{NAME} {project_version(build)} Setup'
    try:
        def said():
            texts = [t for k, _, t in controls(build, title) if k == 'Static' and t]
            return texts if any('Windows 10' in t for t in texts) else None
        texts = wait_for(said, 60, 0.5)
        report(texts is not None and any('needs Windows 10 (version 1809 or later) or Windows 11, 64-bit' in t
                                         and 'Nothing has been installed' in t for t in texts),
               f'{name}: the installer says why it cannot install: {texts}')
        window = shown_window(xs, title, prefix=True)
        if report(window is not None, f'{name}: the installer\'s message box is on the X server'):
            steady_shot(xs, window, screenshot(build, 'windows-installer-refuses.png'))
            xdotool('windowactivate', '--sync', window.id)
            xdotool('key', 'Return')
        status = exit_status(run, 60)
        nothing, seen = refused(installed)
        report(status == 2 and wait_wineserver() and nothing,
               f'{name}: with its message closed, the installer ends with status {status}, nothing installed '
               f'({seen})')
    finally:
        if run.poll() is None:
            run.kill()


def install(build):
    installer = installer_of(build)
    name, winecfg_name, number = OLDEST_WINDOWS
    reported = set_windows(winecfg_name, number)
    status = wine(installer, '/S', check=False).returncode
    finished = wait_wineserver()
    report(status == 0 and finished, f'{name} ("{reported}"): the installer runs silently with /S (status {status})')

    installed = Installed()
    stage = os.path.join(build, 'stage')
    staged = sorted(os.path.relpath(p, stage) for p in tree(stage) if os.path.isfile(p))
    files = installed.files()
    report(EXE in staged and LIST_EXE in staged, f'the program and the parts-list command are built to be '
                                                 f'installed: {EXE}, {LIST_EXE} in {staged}')
    report(files == sorted(staged + ['uninstall.exe']),
           f'installed into the user\'s programs folder {installed.folder_windows}: {files} '
           f'(the installed folder and the uninstaller: {sorted(staged + ["uninstall.exe"])})')
    same = bool(staged) and all(
        f in files and open(os.path.join(stage, f), 'rb').read() == open(os.path.join(installed.folder, f), 'rb').read()
        for f in staged)
    report(same, 'each installed file is the one built')
    if os.path.exists(os.path.join(installed.folder, 'uninstall.exe')):
        manifest = manifest_of(pefile.PE(os.path.join(installed.folder, 'uninstall.exe')))
        level = manifest_facts(manifest)[0] if manifest is not None else None
        report(level == ['asInvoker'], f'the uninstaller asks for no administrator rights either ({level})')

    link = open(installed.shortcut, 'rb').read() if os.path.isfile(installed.shortcut) else b''
    target = installed.exe_windows
    report(target.encode('utf-16-le') in link or target.encode('latin-1') in link,
           f'the user\'s Start-menu shortcut "{NAME}" starts {target}')

    entry = reg_values(UNINSTALL_KEY) or {}
    size_kb = sum(os.path.getsize(os.path.join(installed.folder, f)) for f in files) / 1024
    estimated = int(entry.get('EstimatedSize', '0'), 0)
    uninstaller = f'"{installed.folder_windows}\\uninstall.exe"'
    report(entry.get('DisplayName') == NAME and entry.get('Publisher') == PUBLISHER
           and entry.get('DisplayVersion') == project_version(build)
           and entry.get('DisplayIcon') == f'"{target}",0' and entry.get('InstallLocation') == installed.folder_windows
           and entry.get('UninstallString') == uninstaller and entry.get('QuietUninstallString') == uninstaller + ' /S'
           and abs(estimated - size_kb) <= len(files) + 1,
           f'the user\'s Add/Remove Programs entry (installed {size_kb:.0f} KB): {entry}')
    machine = reg_values(UNINSTALL_KEY.replace('HKCU', 'HKLM'))
    report(machine is None, f'nothing written for all users (no entry under HKLM: {machine})')


# ---- the X server

def xdotool(*args):
    subprocess.run(['xdotool', *map(str, args)], check=True)


def shown_window(xs, title, prefix=False, seconds=WAIT):
    """The managed, viewable X window of that title (or whose title starts
    with it: a wizard adds its page's name) once it is there, else None. By
    title alone: a program the installer starts is not a process of ours."""
    def shown():
        for window in xs.clients():
            try:
                name = xs.title(window) or ''
                if (name.startswith(title) if prefix else name == title) and xs.viewable(window):
                    return window
            except xerror.XError:  # gone while looking
                continue
        return None
    return wait_for(shown, seconds, 0.1)


def gone(xs, window, seconds=WAIT):
    """Whether the window is no longer shown, within the time."""
    return wait_for(lambda: not xs.viewable(window), seconds, 0.1)


def screenshot(build, name):
    folder = os.path.join(build, 'screenshots')
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


def steady_shot(xs, window, path, seconds=10):
    """The window's screenshot once two taken in a row are the same (it has
    drawn itself), or the last after the time."""
    last = [None]

    def steady():
        xs.shot(window, path)
        with open(path, 'rb') as f:
            now = f.read()
        same, last[0] = now == last[0], now
        return same
    wait_for(steady, seconds, 0.2)
    return path


class Clipboard:
    """The X clipboard as another program on the screen reads it. empty()
    makes an xclip of this process its owner, serving nothing; that xclip
    ends when a program takes the clipboard, or with end()."""

    def __init__(self):
        self.owner = None

    def read(self):
        try:
            run = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return run.stdout if run.returncode == 0 else None

    def empty(self):
        self.end()
        self.owner = subprocess.Popen(['xclip', '-selection', 'clipboard', '-quiet', '-i', '/dev/null'],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
        return wait_for(lambda: self.read() == b'', 10, 0.1)

    def end(self):
        if self.owner is not None and self.owner.poll() is None:
            self.owner.kill()
            self.owner.wait()
        self.owner = None


def check_owned(xs, window, main, what):
    """A window owned by the main window, as Wine maps it: transient for it
    and typed as a dialog. (Windows makes a window modal by disabling its
    owner, which the X server does not see.)"""
    transient = xs.prop(window, 'WM_TRANSIENT_FOR')
    report(transient == [main.id], f'{what}: WM_TRANSIENT_FOR is the main window ({transient} vs {main.id})')
    types = xs.names(window, '_NET_WM_WINDOW_TYPE')
    report(types[:1] == ['_NET_WM_WINDOW_TYPE_DIALOG'], f'{what}: typed as a dialog ({types})')


def check_frame_hints(xs, window, what, fixed):
    """What the window asks of the window manager for its frame: move and
    close (and resize unless fixed), a window menu, no minimise or maximise;
    a fixed window's size hints hold it at its client size, and the manager
    offers neither maximise nor resize."""
    offers = frame_offers(xs, window, fixed)
    for ok, text in offers[:1]:
        report(ok, f'{what}: {text}')
    if fixed:
        hints = xs.normal_hints(window)
        client = tuple(xs.client_rect(window)[2:])
        report(hints.get('min') == hints.get('max') == client,
               f'{what}: WM_NORMAL_HINTS fix the size at the client {client[0]} x {client[1]} ({hints})')
        # Wine's manager (openbox) sets the allowed actions: an empty list is a fault here
        actions = xs.names(window, '_NET_WM_ALLOWED_ACTIONS')
        for ok, text in offers[1:]:
            report(ok and bool(actions), f'{what}: {text}')


def wizard(build):
    """The installer as a person goes through it, started as Windows under
    User Account Control starts a program for an administrator: with the
    limited token (Wine itself starts everything with the full one, and
    elevates nothing whatever its manifest asks; the headers group reads
    what the installer asks of Windows)."""
    installer = installer_of(build)
    title = f'{NAME} {project_version(build)} Setup'
    installed = Installed()
    xs = XServer(os.environ['DISPLAY'])
    launcher = subprocess.Popen(['wine', os.path.join(build, 'tests', 'windows_probe.exe'), 'limited',
                                 windows_path(installer)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    installer_token = None
    try:
        pages = [('welcome', '&Next >'), ('licence', 'I &Agree'), ('folder', '&Install'), ('last', '&Finish')]
        for page, button in pages:
            def showing():
                shown = controls(build, title)
                return shown if ('Button', [], button) in shown else None
            shown = wait_for(showing, 120 if page == 'last' else 60, 0.5)
            if not report(shown is not None, f'the installer\'s {page} page offers "{button}"'):
                print('    it shows: ' + '; '.join(f'{k} {" ".join(st)}: {t}' for k, st, t in controls(build, title)))
                return
            if page == 'folder':
                folder = [t for k, _, t in shown if k == 'Edit']
                report(folder == [installed.folder_windows], f'the folder offered is the user\'s own: {folder}')
            if page == 'last':
                # the page's "Finish" may show before its own controls do
                run = wait_for(lambda: [(st, t) for k, st, t in controls(build, title) if k == 'Button' and 'Run' in t],
                               30, 0.5)
                report(run == [(['checked'], f'&Run {NAME}')], f'the last page offers "Run {NAME}", ticked: {run}')
                found = wait_for(lambda: processes(build, os.path.basename(installer)), 30, 0.5)
                installer_token = next(iter(found.items()), None)
                print(f'    the installer: {found}')
            window = shown_window(xs, title, prefix=True)
            if not report(window is not None, f'the installer\'s window is on the X server for its {page} page'):
                return
            if page in ('folder', 'last'):
                steady_shot(xs, window, screenshot(build, f'windows-installer-{page}-page.png'))
            xdotool('windowactivate', '--sync', window.id)
            xdotool('key', 'Return')

        main = shown_window(xs, MAIN_TITLE, seconds=60)
        if report(main is not None, f'"Run {NAME}" starts the program: "{MAIN_TITLE}" maps'):
            found = processes(build, EXE)
            program = next(iter(found.values()), {})
            pid, token = installer_token or (None, {})
            keys = ('elevated', 'elevation_type', 'integrity')
            report(len(found) == 1 and program.get('parent') == pid
                   and all(program.get(k) == token.get(k) for k in keys) and program.get('elevated') == 'no',
                   f'the program is the installer\'s child (installer {pid}) with its token, not elevated: {found}')
            xs.close(main)
        status = exit_status(launcher, 60)
        report(status == 0, f'the installer ends with status {status}')
    finally:
        if launcher.poll() is None:
            launcher.kill()


# ---- the installed program

class WineProgram:
    """The installed program, started through Wine and used at its
    controls' places (logical pixels of its client area; Wine draws at 100 %
    here). Its output goes to a file (see run_to_files)."""

    # where its controls are
    DENSITY = (156, 119)
    OUTSIDE = (150, 154)
    CALC = (300, 180)
    RESULT = (270, 245)
    KOLDAN = (308, 32)

    def __init__(self, xs, path):
        self.xs = xs
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(['wine', path], stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def move(self, x, y):
        """The pointer to (x, y), once it is there (xdotool's --sync waits for a
        motion, which never comes when the pointer is there already)."""
        at = self.xs.root.query_pointer()
        if (at.root_x, at.root_y) != (x, y):
            xdotool('mousemove', '--sync', x, y)

    def click(self, window, place, repeat=1):
        cx, cy, _, _ = self.xs.client_rect(window)
        self.move(cx + place[0], cy + place[1])
        xdotool('click', '--repeat', repeat, '--delay', 80, 1)

    def type_into(self, window, place, text):
        self.click(window, place)
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', 20, text)

    def calc(self, main, outside, inside, length):
        """A tube typed in from the keyboard, outside to length, and Calc. pressed."""
        self.type_into(main, self.OUTSIDE, outside)
        for text in (inside, length):
            xdotool('key', 'Tab')
            xdotool('type', '--delay', 20, text)
        self.click(main, self.CALC)

    def copied_result(self, main, clipboard, expected, seconds=WAIT):
        """The result as a person copies it: a double click on it and Ctrl+C,
        into an emptied clipboard, again until the clipboard holds expected
        or the time is up (the result shows once Calc. has been handled);
        what each try copied. Each try first clicks into a box, so the
        result's selection from the try before goes (a press on selected
        text would start dragging it)."""
        copies = []

        def copy():
            clipboard.empty()
            self.click(main, self.OUTSIDE)
            self.click(main, self.RESULT, repeat=2)
            xdotool('key', 'ctrl+c')
            copies.append(wait_for(lambda: clipboard.read() or None, 3, 0.1))
            return copies[-1] == expected
        wait_for(copy, seconds, 0.2)
        return copies

    def end(self, main):
        self.xs.close(main)
        try:
            status = self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return report(False, 'the program ends when its main window is closed')
        report(status == 0, f'closing the main window ends the program with status {status}')
        self.output.seek(0)
        output = self.output.read().decode('utf-8', 'replace').strip()
        if output:
            print('    program output:\n    ' + output.replace('\n', '\n    '))


def tries(copies):
    """What the tries copied, in order, a run of the same as one."""
    return ', '.join(f'{len(list(run))} x {copy!r}' for copy, run in itertools.groupby(copies))


def start(xs, path, what):
    program = WineProgram(xs, path)
    main = shown_window(xs, MAIN_TITLE, seconds=60)
    if not report(main is not None and xs.settled_frame(main) is not None,
                  f'{what}main window "{MAIN_TITLE}" maps and is framed'):
        program.process.kill()
        program.process.wait()
        return None, None
    return program, main


def error_box(xs, seconds):
    """The error box once shown within the time, else None."""
    return shown_window(xs, ERROR_TITLE, seconds=seconds)


def close_error_box(xs, box, what):
    """Return, as OK; the box must go."""
    xdotool('windowactivate', '--sync', box.id)
    xdotool('key', 'Return')
    return report(gone(xs, box), f'{what}: Return (OK) closes the error box')


def program(build):
    xs = XServer(os.environ['DISPLAY'])
    clipboard = Clipboard()
    program, main = start(xs, Installed().exe_windows, '')
    if main is None:
        return
    try:
        client = xs.client_rect(main)
        report(client[2:] == MAIN_CLIENT, f'main window: client {client[2]} x {client[3]}, its own {MAIN_CLIENT}')
        check_frame_hints(xs, main, 'main window', fixed=True)

        program.calc(main, '100', '80', '1000')
        copies = program.copied_result(main, clipboard, b'22.2 kg')
        report(copies[-1:] == [b'22.2 kg'], f'100, 80 and 1000 typed give the result {copies[-1]!r}, copied '
                                            f'from it (tries: {tries(copies)})')
        steady_shot(xs, main, screenshot(build, 'windows-main.png'))

        program.type_into(main, program.DENSITY, '78x0')
        program.click(main, program.CALC)
        box = error_box(xs, WAIT)
        if report(box is not None, f'density "78x0": the error box "{ERROR_TITLE}" maps'):
            check_owned(xs, box, main, 'error box')
            check_frame_hints(xs, box, 'error box', fixed=True)
            steady_shot(xs, box, screenshot(build, 'windows-error-box.png'))
            close_error_box(xs, box, 'density "78x0"')
        program.type_into(main, program.DENSITY, '7850')

        program.click(main, program.KOLDAN)
        brochure = shown_window(xs, BROCHURE_TITLE)
        if report(brochure is not None, f'KOLDAN opens "{BROCHURE_TITLE}"'):
            report(xs.settled_frame(brochure) is not None, 'brochure: framed and still')
            check_owned(xs, brochure, main, 'brochure')
            check_frame_hints(xs, brochure, 'brochure', fixed=False)
            steady_shot(xs, brochure, screenshot(build, 'windows-brochure.png'))
            xs.close(brochure)
            report(gone(xs, brochure), 'brochure: its close button closes it')
        program.end(main)
    finally:
        clipboard.end()


def locale(build):
    """The decimal separator follows the prefix's regional settings, read
    when the program starts. (Read again when they change while it runs:
    window_tests; Wine keeps each process's first reading of the settings,
    so another process's change shows only in a new one.)"""
    xs = XServer(os.environ['DISPLAY'])
    clipboard = Clipboard()
    set_decimal(',')
    try:
        program, main = start(xs, Installed().exe_windows, 'separator ",": ')
        if main is None:
            return
        program.calc(main, '100', '80', '1000,0')
        copies = program.copied_result(main, clipboard, b'22.2 kg')
        box = error_box(xs, 0)
        report(box is None and copies[-1:] == [b'22.2 kg'],
               f'separator ",": length "1000,0" is taken (result {copies[-1]!r}, tries: {tries(copies)}; '
               f'error box {box is not None})')
        if box is not None:
            close_error_box(xs, box, 'separator ","')
        program.calc(main, '100', '80', '1000.0')
        box = error_box(xs, WAIT)
        if report(box is not None, 'separator ",": length "1000.0" is refused with the error box'):
            close_error_box(xs, box, 'separator ","')
        program.end(main)
    finally:
        clipboard.end()
        set_decimal('.')


# ---- the parts-list command

def list_command(build):
    """The installed shaft-weight-list.exe as a console user runs it: lists
    given on standard input come out byte for byte as expected (tests/list),
    line ends included, read with the prefix's decimal separator "." and then
    ","; a list with bad rows gives their numbers on standard error and exit
    status 1."""
    installed = Installed()
    path = os.path.join(installed.folder, LIST_EXE)
    if not report(os.path.isfile(path), f'{LIST_EXE} installed beside the program ({installed.list_windows})'):
        return
    subsystem = pefile.PE(path, fast_load=True).OPTIONAL_HEADER.Subsystem
    report(subsystem == pefile.SUBSYSTEM_TYPE['IMAGE_SUBSYSTEM_WINDOWS_CUI'],
           f'the installed {LIST_EXE} is a console program (subsystem {subsystem})')
    try:
        for separator, name, status in (('.', 'wall', 0), (',', 'inside-comma', 0), ('.', 'bad', 1)):
            set_decimal(separator)
            with open(os.path.join(LISTS, name + '.csv'), 'rb') as given:
                run = run_to_files(['wine', installed.list_windows], stdin=given, timeout=120)
            with open(os.path.join(LISTS, name + '.weighed.csv'), 'rb') as f:
                expected = f.read()
            errors_file = os.path.join(LISTS, name + '.errors.txt')
            expected_errors = b''
            if os.path.exists(errors_file):
                with open(errors_file, 'rb') as f:
                    expected_errors = f.read()
            errors = run.stderr.replace(b'\r\n', b'\n')  # standard error is text: CR LF on Windows
            lines = expected.count(b'\n')
            errors_named = os.path.basename(errors_file) if expected_errors else 'nothing'
            report(run.returncode == status and run.stdout == expected and errors == expected_errors,
                   f'separator "{separator}": {LIST_EXE} < {name}.csv writes {name}.weighed.csv '
                   f'({len(run.stdout)} bytes, {lines} lines) and to standard error {errors_named}, '
                   f'exit status {run.returncode} (expected {status})'
                   + ('' if errors == expected_errors else f'; standard error {run.stderr!r}')
                   + ('' if run.stdout == expected else f'; standard output {run.stdout[:300]!r}'))
    finally:
        set_decimal('.')


def uninstall(build):
    installed = Installed()
    command = (reg_values(UNINSTALL_KEY) or {}).get('QuietUninstallString')
    if not report(command is not None, f'Add/Remove Programs has the silent uninstaller: {command}'):
        return
    # As Add/Remove Programs runs it. The uninstaller copies itself away, starts
    # the copy and ends; the copy deletes the files. Every process of the
    # prefix has ended when the wineserver has.
    path, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
    status = wine(path, *arguments.split(), check=False).returncode
    finished = wait_wineserver()
    left = installed.left()
    report(status == 0 and finished and not left,
           f'the uninstaller runs silently and, once it and its copy have ended, nothing of the installation '
           f'is left (status {status}, ended {finished}, left: {left})')
    entry = reg_values(UNINSTALL_KEY)
    report(entry is None, f'the uninstaller removes its Add/Remove Programs entry ({entry})')


GROUPS = {'headers': headers, 'older_windows': older_windows, 'install': install, 'wizard': wizard,
          'program': program, 'locale': locale, 'list': list_command, 'uninstall': uninstall}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in GROUPS:
        sys.exit(__doc__)
    group, build = sys.argv[1], os.path.abspath(sys.argv[2])
    if group == 'headers':
        headers(build)
    elif installer_of(build) is None:
        report(False, f'one installer in {build} (tools/windows.sh package makes it)')
    else:
        try:
            GROUPS[group](build)
        finally:
            # Each group leaves the prefix with nothing running, so the next
            # starts as a user would; what is left is ended.
            ended = wait_wineserver(120)
            if not ended:
                subprocess.run(['wineserver', '-k'], check=False)
            report(ended, 'every Windows process the checks started has ended')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

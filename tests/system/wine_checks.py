#!/usr/bin/python3
"""Checks the Windows build as a Windows user meets it, under Wine.

Data flow: ctest runs this in the Windows build (build/windows, label
"windows"), one group of checks per test, in the order below, inside the Wine
session tests/system/wine_session.sh keeps for them (a fresh prefix set up
like a Windows machine, on Xvfb with openbox). It reads the build's files
(the executable, the installer and the folder the installer was made from),
runs the installer and the installed program through Wine, uses them through
xdotool as a person would, and reads what Windows and the X server show:
the prefix's files and registry, the installer's controls and the processes
with their tokens (tests/system/windows_probe.exe), X properties, the
clipboard (tools/display_checks.py's Screen). Screenshots of the windows go
to BUILD_DIR/screenshots.

Groups:
  headers        the executable's and the installer's headers, read with
                 pefile: GUI subsystem, the DLLs imported, icon, version
                 information, both manifests (Windows versions, elevation)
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
  uninstall      the uninstaller run silently, waited for until it and the
                 copy it relaunches have ended: nothing left

One PASS/FAIL line per check; exit status 1 on a failure.

Usage: wine_checks.py GROUP BUILD_DIR
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import pefile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.append(os.path.join(TOP, 'tools'))
import display_checks as dc  # noqa: E402  (after its folder is on the path)
from display_checks import Screen, report, xdotool, set_clipboard, MAIN_TITLE, BROCHURE_TITLE, MAIN_CLIENT  # noqa

NAME = 'Shaft Weight'
PUBLISHER = 'Koldan Engineering'
EXE = 'shaft-weight.exe'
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


def windows_own(dll):
    return dll in WINDOWS_DLLS or dll.startswith('api-ms-win-')  # API sets: Windows' own names


def wait_for(condition, seconds, step=0.5):
    """condition()'s first true value within the time, else None."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value or None
        time.sleep(step)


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


def headers(build):
    exe = os.path.join(build, 'app', EXE)
    version = project_version(build)
    pe = pefile.PE(exe)
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    report(subsystem == pefile.SUBSYSTEM_TYPE['IMAGE_SUBSYSTEM_WINDOWS_GUI'],
           f'{EXE}: a GUI program (subsystem {subsystem}), no console')
    imports = sorted({entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT} |
                     {entry.dll.decode().lower() for entry in getattr(pe, 'DIRECTORY_ENTRY_DELAY_IMPORT', [])})
    foreign = [d for d in imports if not windows_own(d)]
    report(not foreign, f'imports only Windows 10\'s own DLLs ({", ".join(imports)}); others: {foreign}')

    sizes = []
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == pefile.RESOURCE_TYPE['RT_GROUP_ICON']:
            leaf = kind.directory.entries[0].directory.entries[0]
            group = pe.get_data(leaf.data.struct.OffsetToData, leaf.data.struct.Size)
            count = int.from_bytes(group[4:6], 'little')
            sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
    report(sizes == [16, 24, 32, 48, 64, 96, 128, 256], f'icon with the sizes {sizes}')
    strings = version_strings(pe)
    wanted = {'ProductName': NAME, 'CompanyName': PUBLISHER, 'OriginalFilename': EXE, 'FileVersion': version,
              'ProductVersion': version}
    report(all(strings.get(k) == v for k, v in wanted.items()),
           f'version information: {", ".join(f"{k} {strings.get(k)!r}" for k in wanted)}')
    manifest = manifest_of(pe)
    if report(manifest is not None, f'{EXE} carries a manifest'):
        level, supported, awareness, dependencies = manifest_facts(manifest)
        report(level == ['asInvoker'], f'{EXE}\'s manifest: runs as whoever starts it ({level})')
        report(supported == [WINDOWS_10], f'{EXE}\'s manifest: supported Windows is 10 and 11 alone ({supported})')
        report(any('PerMonitorV2' in (a or '') for a in awareness)
               and ('Microsoft.Windows.Common-Controls', '6.0.0.0') in dependencies,
               f'{EXE}\'s manifest: per-monitor DPI awareness ({awareness}), common controls 6 ({dependencies})')
    print(f'    {EXE}: {os.path.getsize(exe) / 1e6:.1f} MB')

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

def run_to_files(command, check=False, timeout=None):
    """Runs a Wine command and returns its exit status and output. The output
    goes through files, not pipes: the first Windows process of a prefix
    starts Wine's own (services, the desktop), which keep whatever it was
    given open until the prefix ends, so a pipe would never close."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        result = subprocess.CompletedProcess(command, status, out.read().decode('utf-8', 'replace'),
                                             err.read().decode('utf-8', 'replace'))
    if check:
        result.check_returncode()
    return result


def wine(*args, check=True):
    return run_to_files(['wine', *args], check=check)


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
    s = Screen()
    run = subprocess.Popen(['wine', installer], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    title = f'{NAME} {project_version(build)} Setup'
    try:
        def said():
            texts = [t for k, _, t in controls(build, title) if k == 'Static' and t]
            return texts if any('Windows 10' in t for t in texts) else None
        texts = said() or wait_for(said, 60)
        report(texts is not None and any('needs Windows 10 (version 1809 or later) or Windows 11, 64-bit' in t
                                         and 'Nothing has been installed' in t for t in texts),
               f'{name}: the installer says why it cannot install: {texts}')
        window = installer_window(s, title)
        if window is not None:
            os.makedirs(os.path.join(build, 'screenshots'), exist_ok=True)
            s.shot(window, os.path.join(build, 'screenshots', 'windows-installer-refuses.png'))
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


def installer_window(s, title, seconds=30):
    """The installer's X window (a page's name follows the title) once shown."""
    def shown():
        for window in s.clients():
            try:
                if (s.title(window) or '').startswith(title):
                    return window
            except Exception:  # gone while looking
                continue
        return None
    return wait_for(shown, seconds)


def wizard(build):
    """The installer as a person goes through it, started as Windows under
    User Account Control starts a program for an administrator: with the
    limited token (Wine itself starts everything with the full one, and
    elevates nothing whatever its manifest asks; the headers group reads
    what the installer asks of Windows)."""
    installer = installer_of(build)
    title = f'{NAME} {project_version(build)} Setup'
    installed = Installed()
    s = Screen()
    launcher = subprocess.Popen(['wine', os.path.join(build, 'tests', 'windows_probe.exe'), 'limited',
                                 windows_path(installer)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    installer_token = None
    try:
        pages = [('welcome', '&Next >'), ('licence', 'I &Agree'), ('folder', '&Install'), ('last', '&Finish')]
        for page, button in pages:
            def showing():
                shown = controls(build, title)
                return shown if ('Button', [], button) in shown else None
            shown = wait_for(showing, 120 if page == 'last' else 60)
            if not report(shown is not None, f'the installer\'s {page} page offers "{button}"'):
                print('    it shows: ' + '; '.join(f'{k} {" ".join(st)}: {t}' for k, st, t in controls(build, title)))
                return
            if page == 'folder':
                folder = [t for k, _, t in shown if k == 'Edit']
                report(folder == [installed.folder_windows], f'the folder offered is the user\'s own: {folder}')
            if page == 'last':
                run = [(st, t) for k, st, t in shown if k == 'Button' and 'Run' in t]
                report(run == [(['checked'], f'&Run {NAME}')], f'the last page offers "Run {NAME}", ticked: {run}')
                found = processes(build, os.path.basename(installer))
                installer_token = next(iter(found.items()), None)
                print(f'    the installer: {found}')
            window = installer_window(s, title)
            if window is None:
                report(False, f'the installer\'s window is on the X server for its {page} page')
                return
            if page in ('folder', 'last'):
                os.makedirs(os.path.join(build, 'screenshots'), exist_ok=True)
                s.shot(window, os.path.join(build, 'screenshots', f'windows-installer-{page}-page.png'))
            xdotool('windowactivate', '--sync', window.id)
            xdotool('key', 'Return')

        main = s.find(MAIN_TITLE, seconds=60)
        if report(main is not None, f'"Run {NAME}" starts the program: "{MAIN_TITLE}" maps'):
            found = processes(build, EXE)
            program = next(iter(found.values()), {})
            pid, token = installer_token or (None, {})
            keys = ('elevated', 'elevation_type', 'integrity')
            report(len(found) == 1 and program.get('parent') == pid
                   and all(program.get(k) == token.get(k) for k in keys) and program.get('elevated') == 'no',
                   f'the program is the installer\'s child (installer {pid}) with its token, not elevated: {found}')
            s.close(main)
        status = exit_status(launcher, 60)
        report(status == 0, f'the installer ends with status {status}')
    finally:
        if launcher.poll() is None:
            launcher.kill()


# ---- the installed program

class WineProgram(dc.Program):
    """The installed program, started through Wine; its output goes to a
    file (see run_to_files)."""

    def __init__(self, screen, path):
        self.s = screen
        self.scale = 1
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(['wine', path], stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def end(self, main):
        self.s.close(main)
        try:
            status = self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return report(False, 'the program ends when its main window is closed')
        report(status == 0, f'closing the main window ends the program with status {status}')
        self.output.seek(0)
        output = self.output.read().decode('utf-8', 'replace').strip()
        if output:
            print('    program output:\n    ' + output.replace('\n', '\n    '))


def start(s, path, what):
    program = WineProgram(s, path)
    main = s.find(MAIN_TITLE, seconds=60)
    if not report(main is not None, f'{what}main window "{MAIN_TITLE}" maps'):
        program.process.kill()
        return None, None
    s.settled_frame(main)
    return program, main


def result_text(program, main):
    """The result label's text, selected with a double click and copied."""
    set_clipboard('/dev/null')
    program.click(main, 270, 245, repeat=2)
    time.sleep(0.3)
    xdotool('key', 'ctrl+c')
    time.sleep(0.5)
    return subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True).stdout


def calc(program, main, outside, inside, length):
    program.type_into(main, 150, 154, outside)
    xdotool('key', 'Tab')
    xdotool('type', inside)
    xdotool('key', 'Tab')
    xdotool('type', length)
    program.click(main, 300, 180)  # Calc
    time.sleep(0.8)


def error_box(s):
    """Whether an error box opened; closes it with Return."""
    box = s.find(ERROR_TITLE, seconds=5)
    if box is not None:
        xdotool('key', 'Return')
        time.sleep(0.5)
    return box


def check_owned(s, window, main, what):
    """A window owned by the main window, as Wine maps it: transient for it
    and typed as a dialog. (Windows makes a window modal by disabling its
    owner, which the X server does not see.)"""
    transient = s.prop(window, 'WM_TRANSIENT_FOR')
    report(transient == [main.id], f'{what}: WM_TRANSIENT_FOR is the main window ({transient} vs {main.id})')
    types = [s.name(a) for a in s.prop(window, '_NET_WM_WINDOW_TYPE') or []]
    report(types[:1] == ['_NET_WM_WINDOW_TYPE_DIALOG'], f'{what}: typed as a dialog ({types})')


def program(build):
    out = os.path.join(build, 'screenshots')
    os.makedirs(out, exist_ok=True)
    s = Screen()
    program, main = start(s, Installed().exe_windows, '')
    if main is None:
        return
    client = s.client_rect(main)
    report(client[2:] == MAIN_CLIENT, f'main window: client {client[2]} x {client[3]}, its own {MAIN_CLIENT}')
    dc.check_frame_hints(s, main, 'main window', fixed=True)

    calc(program, main, '100', '80', '1000')
    copied = result_text(program, main)
    report(copied == b'22.2 kg', f'100, 80 and 1000 typed give the result {copied!r}')
    s.shot(main, os.path.join(out, 'windows-main.png'))

    program.type_into(main, 156, 119, '78x0')  # density
    program.click(main, 300, 180)
    box = s.find(ERROR_TITLE, seconds=10)
    if report(box is not None, f'density "78x0": the error box "{ERROR_TITLE}" maps'):
        check_owned(s, box, main, 'error box')
        dc.check_frame_hints(s, box, 'error box', fixed=True)
        s.shot(box, os.path.join(out, 'windows-error-box.png'))
        xdotool('key', 'Return')
        time.sleep(0.5)
    program.type_into(main, 156, 119, '7850')

    program.click(main, 308, 32)  # KOLDAN
    brochure = s.find(BROCHURE_TITLE, seconds=20)
    if report(brochure is not None, f'KOLDAN opens "{BROCHURE_TITLE}"'):
        s.settled_frame(brochure)
        check_owned(s, brochure, main, 'brochure')
        dc.check_frame_hints(s, brochure, 'brochure', fixed=False)
        time.sleep(1.0)
        s.shot(brochure, os.path.join(out, 'windows-brochure.png'))
        s.close(brochure)
        time.sleep(0.5)
    program.end(main)


def locale(build):
    """The decimal separator follows the prefix's regional settings, read
    when the program starts. (Read again when they change while it runs:
    window_tests; Wine keeps each process's first reading of the settings,
    so another process's change shows only in a new one.)"""
    s = Screen()
    set_decimal(',')
    try:
        program, main = start(s, Installed().exe_windows, 'separator ",": ')
        if main is None:
            return
        calc(program, main, '100', '80', '1000,0')
        copied = result_text(program, main)
        report(error_box(s) is None and copied == b'22.2 kg',
               f'separator ",": length "1000,0" is taken (result {copied!r})')
        calc(program, main, '100', '80', '1000.0')
        report(error_box(s) is not None, 'separator ",": length "1000.0" is refused with the error box')
        program.end(main)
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
          'program': program, 'locale': locale, 'uninstall': uninstall}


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
    return 1 if dc.failures else 0


if __name__ == '__main__':
    sys.exit(main())

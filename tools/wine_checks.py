#!/usr/bin/python3
"""Checks the Windows build as a Windows user meets it, under Wine.

Data flow: tools/windows.sh builds build/windows (the program, the installer
ShaftWeight-<version>-setup.exe and the portable zip), starts a fresh Wine
prefix set up like a Windows machine on Xvfb with openbox
(tools/wine-session.sh) and calls this with the build folder. It reads the
executable's own headers (GUI subsystem, the DLLs it imports, icon, version
information, manifest); runs the installer silently and reads what it put
in place (files, Start-menu shortcut, Add/Remove Programs entry); starts the
installed program through Wine and uses it through xdotool as a person
would, reading the X server's side as tools/display_checks.py does (titles,
client sizes, Motif hints, transient-for, the clipboard); starts it again
with "," as the prefix's decimal separator; runs the installed parts-list
command on lists given on standard input; and last uninstalls silently and
checks that nothing is left. Screenshots of the windows go to OUTDIR.

One PASS/FAIL line per check; exit status 1 on a failure.

Usage: wine_checks.py BUILD_DIR OUTDIR
"""
import glob
import os
import struct
import subprocess
import sys
import time

import display_checks as dc
from display_checks import Screen, report, xdotool, set_clipboard, MAIN_TITLE, BROCHURE_TITLE, MAIN_CLIENT

UNINSTALL_KEY = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\example.koldan.ShaftWeight'
ERROR_TITLE = 'shaft-weight'  # the executable's name up to its first ".", first character as it stands
# DLLs every Windows installation has; the program may import nothing else.
WINDOWS_DLLS = {
    'advapi32.dll', 'comdlg32.dll', 'dwmapi.dll', 'gdi32.dll', 'imm32.dll', 'kernel32.dll', 'msvcrt.dll',
    'ole32.dll', 'oleaut32.dll', 'setupapi.dll', 'shell32.dll', 'shlwapi.dll', 'user32.dll', 'userenv.dll',
    'uxtheme.dll', 'version.dll', 'winmm.dll', 'ws2_32.dll', 'netapi32.dll', 'wtsapi32.dll', 'd3d11.dll',
    'dxgi.dll', 'd2d1.dll', 'dwrite.dll', 'authz.dll', 'mpr.dll', 'crypt32.dll', 'bcrypt.dll', 'comctl32.dll',
    'shcore.dll', 'ntdll.dll', 'd3d9.dll',
}


def windows_own(dll):
    return dll in WINDOWS_DLLS or dll.startswith('api-ms-win-')  # API sets: Windows' own names


# ---- the executable's own headers

def pe_sections(data):
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        raise ValueError('not a PE file')
    count, optional_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
    optional = pe + 24
    subsystem = struct.unpack_from('<H', data, optional + 68)[0]
    directories = optional + 112  # PE32+
    table = optional + optional_size
    sections = []
    for i in range(count):
        name, vsize, vaddr, rsize, raddr = struct.unpack_from('<8sIIII', data, table + 40 * i)
        sections.append((name.rstrip(b'\0').decode(), vaddr, max(vsize, rsize), raddr))
    return subsystem, directories, sections


def rva_to_offset(sections, rva):
    for _, vaddr, size, raddr in sections:
        if vaddr <= rva < vaddr + size:
            return raddr + rva - vaddr
    raise ValueError(f'address {rva:#x} in no section')


def pe_imports(data):
    subsystem, directories, sections = pe_sections(data)
    rva = struct.unpack_from('<I', data, directories + 8)[0]
    names, at = [], rva_to_offset(sections, rva)
    while True:
        name_rva = struct.unpack_from('<I', data, at + 12)[0]
        if name_rva == 0:
            break
        start = rva_to_offset(sections, name_rva)
        names.append(data[start:data.index(b'\0', start)].decode().lower())
        at += 20
    return subsystem, names


def pe_resources(data):
    """{type: [(id, bytes), ...]} of the resource directory's leaves."""
    _, directories, sections = pe_sections(data)
    rva = struct.unpack_from('<I', data, directories + 16)[0]
    base = rva_to_offset(sections, rva)

    def entries(offset):
        named, ids = struct.unpack_from('<HH', data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from('<II', data, base + offset + 16 + 8 * i)
            yield name, target

    out = {}
    for kind, first in entries(0):
        for ident, second in entries(first & 0x7FFFFFFF):
            for _, leaf in entries(second & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from('<II', data, base + leaf)
                start = rva_to_offset(sections, data_rva)
                out.setdefault(kind, []).append((ident, data[start:start + size]))
    return out


def check_executable(exe):
    with open(exe, 'rb') as f:
        data = f.read()
    subsystem, imports = pe_imports(data)
    report(subsystem == 2, f'{os.path.basename(exe)}: a GUI program (subsystem {subsystem}), no console')
    foreign = sorted(d for d in set(imports) if not windows_own(d))
    report(not foreign, f'imports only Windows\' own DLLs ({", ".join(sorted(imports))}); others: {foreign}')
    resources = pe_resources(data)
    groups = resources.get(14, [])
    sizes = []
    if groups:
        group = groups[0][1]
        count = struct.unpack_from('<H', group, 4)[0]
        sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
    report(sizes == [16, 24, 32, 48, 64, 96, 128, 256], f'icon with the sizes {sizes}')
    version = b''.join(v for _, v in resources.get(16, [])).decode('utf-16-le', 'replace')
    report('Shaft Weight' in version and 'Koldan Engineering' in version and 'shaft-weight.exe' in version,
           'version information names the product, the publisher and the file')
    manifest = b''.join(v for _, v in resources.get(24, [])).decode('utf-8', 'replace')
    report('PerMonitorV2' in manifest and 'Microsoft.Windows.Common-Controls' in manifest,
           'manifest: per-monitor DPI awareness and the common controls')
    print(f'    {os.path.basename(exe)}: {len(data) / 1e6:.1f} MB')


# ---- Wine

def wine(*args, check=True):
    return subprocess.run(['wine', *args], capture_output=True, text=True, errors='replace', check=check)


def wait_wineserver():
    subprocess.run(['wineserver', '-w'], check=False)


def reg_query(key, value):
    out = wine('reg', 'query', key, '/v', value, check=False).stdout
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == value:
            return parts[2]
    return None


def set_decimal(separator):
    wine('reg', 'add', r'HKCU\Control Panel\International', '/v', 'sDecimal', '/d', separator, '/f')
    wait_wineserver()


class WineProgram(dc.Program):
    """The installed program, started through Wine."""

    def __init__(self, screen, path):
        self.s = screen
        self.scale = 1
        self.process = subprocess.Popen(['wine', path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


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


def error_box(s, program, what):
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


def program_run(s, exe, out):
    program, main = start(s, exe, '')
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


def separator_run(s, exe):
    """The decimal separator follows the prefix's regional settings, read
    when the program starts. (Read again when they change while it runs:
    window_tests; Wine keeps each process's first reading of the settings,
    so another process's change shows only in a new one.)"""
    set_decimal(',')
    program, main = start(s, exe, 'separator ",": ')
    if main is None:
        return
    calc(program, main, '100', '80', '1000,0')
    copied = result_text(program, main)
    report(error_box(s, program, '') is None and copied == b'22.2 kg',
           f'separator ",": length "1000,0" is taken (result {copied!r})')
    calc(program, main, '100', '80', '1000.0')
    report(error_box(s, program, '') is not None, 'separator ",": length "1000.0" is refused with the error box')
    program.end(main)


# ---- the parts-list command

LIST_TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'list')


def list_run(folder):
    """The installed shaft-weight-list.exe as a console user runs it: a
    console program importing only Windows' DLLs; lists given on standard
    input come out byte for byte as expected (tests/list), line ends
    included, read with the prefix's decimal separator "." and then ",";
    a list with bad rows gives their numbers on standard error and exit
    status 1."""
    exe = os.path.join(folder, 'shaft-weight-list.exe')
    if not report(os.path.isfile(exe), 'shaft-weight-list.exe installed beside the program'):
        return
    with open(exe, 'rb') as f:
        subsystem, imports = pe_imports(f.read())
    report(subsystem == 3, f'shaft-weight-list.exe: a console program (subsystem {subsystem})')
    foreign = sorted(d for d in set(imports) if not windows_own(d))
    report(not foreign, f'shaft-weight-list.exe imports only Windows\' own DLLs; others: {foreign}')
    installed = 'C:\\Program Files\\Shaft Weight\\shaft-weight-list.exe'
    for separator, name, status in (('.', 'wall', 0), (',', 'inside-comma', 0), ('.', 'bad', 1)):
        set_decimal(separator)
        with open(os.path.join(LIST_TESTS, name + '.csv'), 'rb') as f:
            run = subprocess.run(['wine', installed], stdin=f, capture_output=True)
        with open(os.path.join(LIST_TESTS, name + '.weighed.csv'), 'rb') as f:
            expected = f.read()
        errors_file = os.path.join(LIST_TESTS, name + '.errors.txt')
        expected_errors = open(errors_file, 'rb').read() if os.path.exists(errors_file) else b''
        errors = run.stderr.replace(b'\r\n', b'\n')  # standard error is text, CR LF on Windows
        report(run.returncode == status and run.stdout == expected and errors == expected_errors,
               f'separator "{separator}": shaft-weight-list.exe < {name}.csv writes {name}.weighed.csv, '
               f'exit status {run.returncode}' + ('' if errors == expected_errors else f'; stderr {run.stderr!r}')
               + ('' if run.stdout == expected else f'; stdout {run.stdout[:300]!r}'))
    set_decimal('.')


def main():
    build, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    check_executable(os.path.join(build, 'app', 'shaft-weight.exe'))
    installers = glob.glob(os.path.join(build, 'ShaftWeight-*-setup.exe'))
    if not report(len(installers) == 1, f'one installer: {installers}'):
        return 1
    prefix = os.environ['WINEPREFIX']
    folder = os.path.join(prefix, 'drive_c', 'Program Files', 'Shaft Weight')
    shortcut = os.path.join(prefix, 'drive_c', 'ProgramData', 'Microsoft', 'Windows', 'Start Menu', 'Programs',
                            'Shaft Weight.lnk')

    status = subprocess.run(['wine', installers[0], '/S']).returncode
    wait_wineserver()
    report(status == 0, f'the installer runs silently with /S (status {status})')
    installed = sorted(os.path.relpath(p, folder) for p in glob.glob(os.path.join(folder, '**'), recursive=True)
                       if os.path.isfile(p))
    report({'shaft-weight.exe', 'titr.ttf', 'uninstall.exe', 'licences/shaft-weight.txt', 'licences/qt.txt',
            'licences/titr.txt'} <= set(installed), f'installed into Program Files\\Shaft Weight: {installed}')
    report(os.path.isfile(shortcut), 'Start-menu shortcut "Shaft Weight"')
    entry = {v: reg_query(UNINSTALL_KEY, v) for v in
             ('DisplayName', 'DisplayVersion', 'Publisher', 'DisplayIcon', 'EstimatedSize', 'UninstallString')}
    report(entry['DisplayName'] == 'Shaft Weight' and entry['Publisher'] == 'Koldan Engineering'
           and entry['DisplayVersion'] and entry['DisplayIcon'] and entry['EstimatedSize']
           and 'uninstall.exe' in (entry['UninstallString'] or ''),
           f'Add/Remove Programs entry: {entry}')

    s = Screen()
    exe = 'C:\\Program Files\\Shaft Weight\\shaft-weight.exe'
    program_run(s, exe, out)
    separator_run(s, exe)
    set_decimal('.')
    list_run(folder)

    status = subprocess.run(['wine', os.path.join(folder, 'uninstall.exe'), '/S']).returncode
    # the uninstaller copies itself away and goes on from the copy
    deadline = time.monotonic() + 30
    while os.path.exists(folder) and time.monotonic() < deadline:
        time.sleep(0.5)
    wait_wineserver()
    left = [os.path.relpath(p, prefix) for p in glob.glob(os.path.join(folder, '**'), recursive=True)]
    report(status == 0 and not os.path.exists(folder) and not os.path.exists(shortcut),
           f'the uninstaller runs silently and removes every file (left: {left})')
    report(reg_query(UNINSTALL_KEY, 'DisplayName') is None, 'the uninstaller removes its registry entry')
    return 1 if dc.failures else 0


if __name__ == '__main__':
    sys.exit(main())

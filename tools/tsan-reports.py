#!/usr/bin/python3
"""Tells ThreadSanitizer's reports on the program's own threads from those on
Qt's own threads, and fails on the first kind.

Debian's Qt is not built with ThreadSanitizer and its libraries are stripped.
The threads Qt starts itself (QThread::start: the pool QImage splits large
conversions and smooth scaling over, the D-Bus connection's thread, the X
event reader) run only Qt's code, and hand their work back through Qt's
futex-based locks, which ThreadSanitizer cannot see; it reports each such
hand-over as a race, and most frames of those reports have no name a
suppression could match (only the library). A report is Qt's own, and only
counted, when one of its accesses (or, for a lock-order report, its locks;
for a thread leak, the thread) is on a thread that QThread::start made and
that access's stack has no frame in the program's executables. Every other
report, and any ThreadSanitizer failure, is printed in full, once for each
distinct stack. Named, narrow suppressions of reports inside Qt or the
system's libraries between the program's threads go in tests/tsan.supp.

Input: ThreadSanitizer's output, from log_path files or captured stderr
(other lines are skipped). Exit status 1 if any report is the program's own
or ThreadSanitizer failed, else 0.

Usage: tsan-reports.py [FILE...]   (no file: nothing reported)
"""
import collections
import re
import sys

PROGRAMS = ('shaft-weight', 'window_tests', 'core_tests')
REPORT = re.compile(r'^WARNING: ThreadSanitizer: (.*?) \(pid=\d+\)\n(.*?)^SUMMARY: ThreadSanitizer: [^\n]*\n',
                    re.S | re.M)
FAILURE = re.compile(r'^(FATAL: ThreadSanitizer.*|ThreadSanitizer: CHECK failed.*|'
                     r'ThreadSanitizer: unexpected memory mapping.*|ThreadSanitizer failed.*)$', re.M)
THREAD = re.compile(r"^  Thread (T\d+)(?: '([^']*)')? \(tid=\d+, \w+\) created by .*? at:$")
# the thread an access, a lock or a leak is on
ON_THREAD = re.compile(r' (?:by|in) (main thread|thread (T\d+))\b')
FRAME = re.compile(r'^\s+#\d+ (.*?) \((\S+?)\+0x[0-9a-f]+\)$')


def sections(body):
    """(header, frames) for each blank-line separated block of a report."""
    for block in body.strip('\n').split('\n\n'):
        lines = block.split('\n')
        frames = [m.groups() for m in map(FRAME.match, lines[1:]) if m]
        yield lines[0], frames


def ours(frames):
    return any(module.rsplit('/', 1)[-1] in PROGRAMS for _, module in frames)


def qt_threads(blocks):
    """Names of the report's threads that QThread::start made, by id."""
    made = {}
    for header, frames in blocks:
        m = THREAD.match(header)
        if m:
            functions = [function.split(' ', 1)[0] for function, _ in frames]
            if len(functions) > 1 and functions[0] == 'pthread_create' and \
                    functions[1].startswith('QThread::start('):
                made[m.group(1)] = m.group(2) or m.group(1)
    return made


def qt_own(kind, blocks):
    """The name of the Qt thread the report belongs to, or None."""
    made = qt_threads(blocks)
    for header, frames in blocks:
        if kind == 'thread leak':
            m = THREAD.match(header)
            if m and m.group(1) in made:
                return made[m.group(1)]
            continue
        if header.startswith(('  Thread ', '  Location ', '  Mutex M')) and 'acquired' not in header:
            continue  # who made what, not an access
        m = ON_THREAD.search(header)
        if m and m.group(2) in made and not ours(frames):
            return made[m.group(2)]
    return None


def signature(kind, blocks):
    """What makes two reports the same: the kind and the first named frames."""
    keys = [kind]
    for header, frames in blocks:
        if header.startswith('  Location') or (header.startswith('  Thread ') and kind != 'thread leak'):
            continue
        named = [re.sub(r'\s+\S+:\d+$', '', f) for f, module in frames
                 if not f.startswith('<null>') and 'libsanitizer' not in f][:4]
        keys.append(re.sub(r'0x[0-9a-f]+|T\d+|M\d+|tid=\d+', '', header.strip()) + '|' + '<'.join(named))
    return tuple(keys)


def main(paths):
    qt_counts = collections.Counter()
    own = collections.OrderedDict()
    failures = []
    for path in paths:
        try:
            text = open(path, errors='replace').read()
        except OSError as error:
            failures.append(f'{path}: {error}')
            continue
        failures += [f'{path}: {line}' for line in FAILURE.findall(text)]
        for m in REPORT.finditer(text):
            kind = m.group(1)
            blocks = list(sections(m.group(2)))
            thread = qt_own(kind, blocks)
            if thread is not None:
                qt_counts[thread] += 1
                continue
            own.setdefault(signature(kind, blocks), []).append((path, m.group(0)))
    for (kind, *_), seen in own.items():
        print(f'=== {kind}: {len(seen)} time(s), first in {seen[0][0]}')
        print(seen[0][1])
    for line in failures:
        print(f'=== ThreadSanitizer failed: {line}')
    counted = ', '.join(f"{n} on '{name}'" for name, n in qt_counts.most_common())
    print(f'ThreadSanitizer: {sum(len(s) for s in own.values())} report(s) on the program\'s threads '
          f'({len(own)} distinct); {sum(qt_counts.values())} on Qt\'s own threads, counted only'
          + (f' ({counted})' if counted else ''))
    return 1 if own or failures else 0


if __name__ == '__main__':
    if any(arg in ('-h', '--help') for arg in sys.argv[1:]):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))

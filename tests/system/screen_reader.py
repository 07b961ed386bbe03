"""Orca, the desktop's screen reader, run in a session: what it would speak.

Data flow: Orca.start(session) starts speech-dispatcher in the foreground
with its dummy output module on libao's null driver, on a socket of the
session's own (no sound, no daemon that could outlive the session; Orca
starts none of its own), then Orca with a fresh
preferences folder and its debug output in the session's log folder, and
waits until Orca has said it is on. Orca writes every utterance it hands to
speech as a "SPEECH OUTPUT: '...'" line there; spoken() reads them back, and
wait_spoken() waits until one holds what is looked for.
"""
import os
import re
import shutil
import sys
import time

SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

# Orca opens its debug file block-buffered, so what it has just spoken can
# stay unwritten for as long as it idles: Orca is run with that one file
# line-buffered (argv: Orca's script, then its arguments).
LINE_BUFFERED_ORCA = """
import builtins, runpy, sys
sys.argv = sys.argv[1:]
debug_file = sys.argv[sys.argv.index('--debug-file') + 1]
plain_open = builtins.open
def line_buffered_open(file, mode='r', buffering=-1, *args, **kwargs):
    if file == debug_file and 'w' in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = line_buffered_open
runpy.run_path(sys.argv[0], run_name='__main__')
"""


class Orca:
    def __init__(self, session):
        self.session = session
        self.debug = os.path.join(session.log_dir, 'orca-debug.txt')
        self.process = None

    def start(self, seconds=60):
        """Orca running and speaking (its start announced); False if not within seconds."""
        speech = os.path.join(self.session.dir, 'speech')
        os.makedirs(speech, exist_ok=True)
        # The dummy output module through libao's null driver: speech goes
        # nowhere, and no sound device is needed.
        with open(os.path.join(speech, 'speechd.conf'), 'w') as conf:
            conf.write(f'LogDir "{self.session.log_dir}"\nAudioOutputMethod "libao"\n'
                       'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
        with open(os.path.join(self.session.env['HOME'], '.libao'), 'w') as conf:
            conf.write('default_driver=null\n')
        socket = os.path.join(speech, 'speechd.sock')
        self.session.start(['speech-dispatcher', '--run-single', '--timeout', '0', '--config-dir', speech,
                            '--communication-method', 'unix_socket', '--socket-path', socket,
                            '--log-dir', self.session.log_dir], 'speech-dispatcher')
        if not self._wait(lambda: os.path.exists(socket), seconds):
            return False
        prefs = os.path.join(self.session.dir, 'orca')
        os.makedirs(prefs, exist_ok=True)
        if os.path.exists(self.debug):   # an earlier run's, in the same log folder
            os.remove(self.debug)
        orca = shutil.which('orca')
        with open(orca) as script:   # Orca's own interpreter, from its first line
            interpreter = script.readline()[2:].split() or [sys.executable]
        self.process = self.session.start(interpreter + ['-c', LINE_BUFFERED_ORCA, orca,
                                           '--user-prefs', prefs, '--debug-file', self.debug], 'orca',
                                          env={'SPEECHD_ADDRESS': f'unix_socket:{socket}'})
        return self.wait_spoken(lambda line: line == 'Screen reader on.', seconds) is not None

    def spoken(self):
        try:
            with open(self.debug, encoding='utf-8', errors='replace') as f:
                return [m.group(1) for m in map(SPOKEN.search, f) if m]
        except FileNotFoundError:
            return []

    def errors(self):
        """The events Orca could not process (its debug output says so), each once."""
        try:
            with open(self.debug, encoding='utf-8', errors='replace') as f:
                found = [line.split(' - ERROR: ', 1)[1].strip() for line in f if ' - ERROR: ' in line]
        except FileNotFoundError:
            return []
        return sorted(set(found), key=found.index)

    def wait_spoken(self, matches, seconds, after=0):
        """The first utterance from the after-th on that matches, within seconds; else None."""
        found = self._wait(lambda: next((line for line in self.spoken()[after:] if matches(line)), None), seconds)
        return found

    def _wait(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value or time.monotonic() >= deadline:
                return value
            if self.process is not None and self.process.poll() is not None:
                return condition()
            time.sleep(0.1)

#!/usr/bin/python3
"""Times a window's first paint from its pixels, apart from the DAMAGE
extension: waits for the first top-level window of the given size to map,
then reads a band of its pixels (GetImage; the tenth of its height from
55 %, where the bare window has its label) again and again until they have not
changed for half a second, and prints, in milliseconds of CLOCK_MONOTONIC, the
bracket in which they changed each time: the sending of the last read that
still saw the old pixels, and the reply to the first that saw the new ones.
Usage: DISPLAY=... pixel_poll.py WIDTH HEIGHT"""
import hashlib
import sys
import time

from Xlib import X, display

width, height = int(sys.argv[1]), int(sys.argv[2])
connection = display.Display()
root = connection.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
connection.sync()
print("ready", flush=True)

window = None
while window is None:
    event = connection.next_event()
    if event.type == X.MapNotify:
        geometry = event.window.get_geometry()
        if (geometry.width, geometry.height) == (width, height):
            window = event.window

top, rows = height * 55 // 100, height // 10
reads = []  # (sent, replied, digest)
last_change = time.monotonic()
while time.monotonic() - last_change < 0.5:
    sent = time.monotonic()
    pixels = window.get_image(0, top, width, rows, X.ZPixmap, 0xFFFFFFFF).data
    replied = time.monotonic()
    digest = hashlib.sha1(pixels).digest()
    if not reads or digest != reads[-1][2]:
        last_change = replied
    reads.append((sent, replied, digest))

changes = [i for i in range(1, len(reads)) if reads[i][2] != reads[i - 1][2]]
if not changes:
    print("no change seen: the first read came after the window had painted")
spans = sorted(replied - sent for sent, replied, _ in reads)
print(f"{len(reads)} reads of {spans[len(spans) // 2] * 1e3:.2f} ms (median)")
for i in changes:
    print(f"pixels changed after {reads[i - 1][0] * 1e3:.3f} and by {reads[i][1] * 1e3:.3f} ms")

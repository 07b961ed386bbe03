#!/usr/bin/env python3
"""Writes a Windows icon file holding the given PNG pictures unchanged.

Usage: make_ico.py OUT.ico PICTURE.png...

Each picture becomes one image of the icon, stored as PNG (which Windows
reads since Vista), smallest first. Sizes come from each PNG's header; a
picture that is not square, or above 256 px, is refused.
"""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"{name}: {width}x{height}: an icon picture is square, at most 256 px")
    return width


def main(out, names):
    pictures = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        pictures.append((png_size(data, name), data))
    pictures.sort(key=lambda p: p[0])
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for size, data in pictures:
        # width and height 0 mean 256; no palette; 1 plane, 32 bits per pixel
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + images)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])

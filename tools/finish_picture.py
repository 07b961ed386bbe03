#!/usr/bin/python3
"""Turns one rendered RGBA PNG into the picture file the program embeds.

Data flow: tools/render-pictures.sh renders resources/art/NAME.EXT.svg with
rsvg-convert to a PNG at the SVG's own pixel size, then calls this script with
that PNG, the SVG (for its data-* attributes) and the output path.

  EXT = bmp  Windows bitmap stored as the program draws it, so that it is
             drawn where it lies in the program's file: 32-bit rows, top row
             first, each pixel the little-endian word 0xAARRGGBB; opaque ones
             (BI_BITFIELDS, alpha 0xff) and keyed ones (a BITMAPV4HEADER with
             an alpha mask: the key colour's pixels have alpha 0 and keep the
             key's colour, so the plain picture is there too). With
             data-jpeg-quality="Q" the pixels are those of the picture coded as
             a baseline JPEG at that quality and decoded again: a textured
             picture keeps the look of its JPEG rendering
  EXT = jpg  baseline JFIF JPEG
  EXT = png  32-bit RGBA (icons); with data-sizes="128 96 ..." one PNG per size

Keyed pictures (data-key="#rrggbb" on the root <svg>) leave the key colour
unpainted in the SVG. Every pixel that is less than half covered becomes the
key colour exactly; every other pixel is blended over data-matte (the colour
the picture is shown on, default the key) and never equals the key, so the
program leaves out exactly the background and nothing of the drawing.
"""
import io
import struct
import sys
import xml.etree.ElementTree as ET
from PIL import Image


def hex_rgb(text):
    text = text.strip().lstrip('#')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def flatten(rgba, key, matte):
    out = Image.new('RGB', rgba.size)
    src = rgba.load()
    dst = out.load()
    w, h = rgba.size
    for y in range(h):
        for x in range(w):
            r, g, b, a = src[x, y]
            if key is not None and a < 128:
                dst[x, y] = key
                continue
            px = tuple((c * a + m * (255 - a) + 127) // 255 for c, m in zip((r, g, b), matte))
            if key is not None and px == key:
                px = (px[0], px[1] ^ 1, px[2])
            dst[x, y] = px
    return out


def save_drawn_bitmap(rgb, key, out):
    """The bitmap as the program draws it (see above). The header is padded so
    that the rows, and the file's length, are whole 4-byte words."""
    w, h = rgb.size
    pixels = bytearray()
    for r, g, b in rgb.getdata():
        alpha = 0 if key is not None and (r, g, b) == key else 255
        pixels += bytes((b, g, r, alpha))
    masks = (0x00FF0000, 0x0000FF00, 0x000000FF)
    if key is None:
        header = struct.pack('<IiiHHIIiiII', 40, w, -h, 1, 32, 3, len(pixels), 3780, 3780, 0, 0)
        header += struct.pack('<III', *masks)
    else:
        header = struct.pack('<IiiHHIIiiII', 108, w, -h, 1, 32, 3, len(pixels), 3780, 3780, 0, 0)
        header += struct.pack('<IIII', *masks, 0xFF000000) + b'sRGB' + bytes(36 + 12)
    header += bytes(-(14 + len(header)) % 4)
    offset = 14 + len(header)
    with open(out, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
        f.write(header + pixels)


def main():
    png, svg, out = sys.argv[1:4]
    root = ET.parse(svg).getroot()
    key = root.get('data-key')
    key = hex_rgb(key) if key else None
    matte = root.get('data-matte')
    matte = hex_rgb(matte) if matte else (key if key else (255, 255, 255))
    img = Image.open(png).convert('RGBA')
    if out.endswith('.png'):
        img.save(out, 'PNG', optimize=True)
        return
    rgb = flatten(img, key, matte)
    if key is not None and rgb.getpixel((0, rgb.height - 1)) != key:
        sys.exit(f'{out}: bottom-left pixel must show the key colour')
    if out.endswith('.bmp'):
        quality = root.get('data-jpeg-quality')
        if quality:
            coded = io.BytesIO()
            rgb.save(coded, 'JPEG', quality=int(quality), progressive=False, optimize=False, subsampling=0)
            rgb = Image.open(io.BytesIO(coded.getvalue())).convert('RGB')
        save_drawn_bitmap(rgb, key, out)
    elif out.endswith('.jpg'):
        rgb.save(out, 'JPEG', quality=92, progressive=False, optimize=False, subsampling=0)
    else:
        sys.exit(f'{out}: unknown picture type')


if __name__ == '__main__':
    main()

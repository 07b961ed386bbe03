#!/usr/bin/python3
"""Gives a Wine prefix the Windows fonts it lacks, under their Windows names.

Usage: windows_fonts.py FONTS_FOLDER

Windows has Times New Roman, Arial and Microsoft Sans Serif; Wine has none of
them. The Liberation fonts are drawn to the same metrics (Liberation Serif
to Times New Roman's, Liberation Sans to Arial's; Microsoft Sans Serif is
Arial-like too), so each is copied into the folder with its names changed to
the Windows family's. A family under its own name draws exactly as Windows
resolves it, bold and italic faces included, where Wine's font replacements
map only the regular face.
"""
import os
import sys

from fontTools.ttLib import TTFont

LIBERATION = '/usr/share/fonts/truetype/liberation2'
FAMILIES = [
    ('Times New Roman', 'LiberationSerif', 'times', ['Regular', 'Bold', 'Italic', 'BoldItalic']),
    ('Arial', 'LiberationSans', 'arial', ['Regular', 'Bold', 'Italic', 'BoldItalic']),
    ('Microsoft Sans Serif', 'LiberationSans', 'micross', ['Regular']),
]
STYLE_NAMES = {'Regular': 'Regular', 'Bold': 'Bold', 'Italic': 'Italic', 'BoldItalic': 'Bold Italic'}


def rename(font, family, style):
    full = family if style == 'Regular' else f'{family} {style}'
    postscript = family.replace(' ', '') + ('' if style == 'Regular' else '-' + style.replace(' ', ''))
    names = {1: family, 2: style, 3: f'{full}; Liberation metrics', 4: full, 6: postscript, 16: family, 17: style}
    table = font['name']
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID, record.platEncID, record.langID)


def main(folder):
    for family, source, short, styles in FAMILIES:
        for style in styles:
            font = TTFont(os.path.join(LIBERATION, f'{source}-{style}.ttf'))
            rename(font, family, STYLE_NAMES[style])
            suffix = {'Regular': '', 'Bold': 'bd', 'Italic': 'i', 'BoldItalic': 'bi'}[style]
            font.save(os.path.join(folder, f'{short}{suffix}.ttf'))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

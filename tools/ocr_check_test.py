#!/usr/bin/python3
"""Tests of tools/ocr_check.py's own rules, without tesseract or a window:
how words are cut and compared, how the lettering size is found in an SVG,
and what the line remover takes out of an image.

Usage: /usr/bin/python3 tools/ocr_check_test.py
"""
import collections
import os
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ocr_check  # noqa: E402


class WordsTest(unittest.TestCase):
    def test_words_of_drawing_lettering(self):
        for text, expected in [
            ('BELT 800 mm EP400/3', ['belt', '800', 'mm', 'ep4003']),
            ('Ø 6 000', ['6', '000']),               # the sign alone is no word
            ('SCALE 1:200  –  REV C', ['scale', '1200', 'rev', 'c']),
            ('40 m³/h', ['40', 'm3h']),
            ('KE-BC-01', ['kebc01']),
            ('BC-O1', ['bc01']),                      # O and 0 are one letter
            ('✓ · ≈', []),
        ]:
            with self.subTest(text=text):
                self.assertEqual(ocr_check.words(text), expected)


class CompareTest(unittest.TestCase):
    def test_missed_words(self):
        read = collections.Counter
        for texts, got, missed in [
            ([['24', '000']], read(['24', '000']), []),
            ([['24', '000']], read(['24000']), []),                   # run together: its letters were read
            ([['rev', 'c']], read(['revc']), []),
            ([['rev'], ['c']], read(['revc']), ['rev', 'c']),         # but only within one text
            ([['inlet'], ['inlet']], read(['inlet']), ['inlet']),     # each occurrence needs a reading
            ([['a', 'a']], read(['a', 'a', 'a']), []),
            ([['drive', '11', 'kw']], read(['drive', '11']), ['kw']),
            ([['6', '500']], read(['6500', '6', '500']), []),
        ]:
            with self.subTest(texts=texts, got=got):
                self.assertEqual(ocr_check.compare(texts, got), missed)


class LetteringTest(unittest.TestCase):
    def smallest(self, body):
        with tempfile.NamedTemporaryFile('w', suffix='.svg', delete=False) as svg:
            svg.write('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">' + body + '</svg>')
        try:
            return ocr_check.smallest_lettering(svg.name)
        finally:
            os.unlink(svg.name)

    def test_sizes_are_inherited_and_overridden(self):
        for body, expected in [
            ('<text font-size="19">A</text>', 19),
            ('<g font-size="18"><text>A</text><text font-size="20">B</text></g>', 18),
            ('<style>.lb{font-weight:bold;font-size:9.5px}</style><g font-size="30"><text class="lb">A</text></g>', 9.5),
            ('<style>.lb{font-size:9px}</style><text class="lb" style="font-size:14px">A</text>', 14),
            ('<text font-size="7">✓</text><text font-size="16">W-01</text>', 16),   # no words: not lettering
            ('<text><tspan>A</tspan></text>', 16),                                 # the default, medium
            ('<rect width="5" height="5"/>', None),
        ]:
            with self.subTest(body=body):
                self.assertEqual(self.smallest(body), expected)


class WithoutLinesTest(unittest.TestCase):
    def test_long_thin_lines_go_and_lettering_and_bars_stay(self):
        image = Image.new('L', (200, 120), 255)
        draw = ImageDraw.Draw(image)
        draw.rectangle((10, 10, 189, 12), fill=0)       # a rule, 3 thick and 180 long
        draw.rectangle((195, 20, 197, 110), fill=0)     # an upright line
        draw.rectangle((20, 30, 35, 60), fill=0)        # a letter's stem, 16 wide and 31 tall
        draw.rectangle((20, 70, 189, 100), fill=0)      # a title bar, 31 deep
        clean = ocr_check.without_lines(image, 90, 12)
        self.assertEqual(clean.getpixel((100, 11)), 255)
        self.assertEqual(clean.getpixel((196, 60)), 255)
        self.assertEqual(clean.getpixel((27, 45)), 0)
        self.assertEqual(clean.getpixel((100, 85)), 0)


if __name__ == '__main__':
    unittest.main()

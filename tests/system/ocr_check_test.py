#!/usr/bin/python3
"""Tests of ocr_check.py's own rules, without tesseract or a window:
how words are cut and compared, how the lettering size is found in an SVG,
where each label is found, and how its line is cut from the view.

Usage: /usr/bin/python3 tests/system/ocr_check_test.py (ctest: pictures.ocr_rules)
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


class LabelInksTest(unittest.TestCase):
    def test_each_label_is_drawn_alone_where_the_source_places_it(self):
        body = ('<defs><filter id="grain"><feFlood flood-color="#000"/></filter></defs>'
                '<rect width="200" height="100" fill="#888"/>'
                '<g transform="translate(0 10)"><text x="10" y="30" font-size="20">W-01</text></g>'
                '<text x="120" y="80" font-size="20" fill="#fff">RT</text>'
                '<text x="10" y="90" font-size="20">✓</text>'
                '<rect width="200" height="100" filter="url(#grain)"/>')
        with tempfile.TemporaryDirectory() as tmp:
            svg = os.path.join(tmp, 'p.svg')
            with open(svg, 'w') as out:
                out.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">' + body + '</svg>')
            inks = ocr_check.label_inks(svg, tmp)
        self.assertEqual([w for w, _ in inks], [['w01'], ['rt']])     # the tick writes no word
        for (_, ink), (left, top, right, bottom) in zip(inks, [(10, 25, 70, 40), (120, 65, 150, 80)]):
            box = ink.getbbox()
            self.assertEqual(ink.size, (200, 100))
            self.assertTrue(left - 1 <= box[0] and box[2] <= right and top <= box[1] and box[3] <= bottom + 1, box)


class LabelViewTest(unittest.TestCase):
    def test_a_line_is_cut_without_its_neighbours_and_read_dark_on_light(self):
        ink = Image.new('L', (100, 60), 0)
        ImageDraw.Draw(ink).rectangle((20, 20, 59, 29), fill=255)        # the label's lettering, 10 tall
        view = Image.new('L', (200, 120), 30)                             # the view, twice the picture's size
        draw = ImageDraw.Draw(view)
        draw.rectangle((40, 40, 119, 59), fill=220)                       # light lettering on a dark ground
        draw.rectangle((40, 66, 119, 85), fill=220)                       # the next line, 3 px below
        part = ocr_check.label_view(view, ink)
        # a third of its height (3.3) to either side, a tenth (1) above and below, in view pixels
        self.assertEqual(part.size, (127 - 33, 62 - 38))
        self.assertEqual(part.getpixel((part.width // 2, part.height // 2)), 255 - 220)   # turned: dark lettering
        self.assertEqual(part.getpixel((1, 1)), 255 - 30)                                  # on a light ground
        self.assertNotIn(255 - 220, [part.getpixel((x, part.height - 1)) for x in range(part.width)])

    def test_no_ink_no_label(self):
        self.assertIsNone(ocr_check.label_view(Image.new('L', (20, 20), 255), Image.new('L', (10, 10), 0)))


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/python3
"""Reads the brochure's enlarged pictures back with OCR, as the window draws them.

Data flow: for each sample picture resources/pictures/entryNN_*.jpg this runs
the render-window tool (tools/render_window.cpp) offscreen on the brochure,
clicking the picture's thumbnail (its Image control in
resources/forms/Form3.json), so the window enlarges it to the box of
kEnlargedBounds (brochure/ServiceCatalogue.h) without smoothing. It crops that
box from the window, hands it to tesseract and compares the words it reads
with the words of the <text> elements of the picture's source
resources/art/NAME.svg.

A word is a run of letters and digits, case and other characters ignored:
"1:100" is the word 1100, "Ø 6 000" the words 6 and 000, and O and 0 are
taken for one another. Words of one <text> element that tesseract ran
together ("6000" for "6 000") count as read, as their letters were.

tesseract reads each view, enlarged three times in window pixels, in the
view and its negative (it reads dark lettering on a light ground, and a
picture may letter either way), each as drawn and with its long thin straight
lines (rules, dimension and extension lines, frames) taken out, as it passes
over lettering that such lines box in; each of those looking for sparse text
and for blocks of text, and for sparse text again with a local threshold for
a photograph's uneven ground. Each place a word was read at counts once,
however many readings found it there, and a source word counts as read when
the word was read at as many places as the source writes it.

The lettering is measured as well: the smallest font size of the source's
<text> elements, times the reduction the window stretches the picture by
(the smaller of its two), must be at least --min-lettering window pixels.
OCR of an enlarged copy can make out lettering that a reader cannot; the
size is what the enlarged view gives the reader.

One line per picture: PASS or FAIL, the share of words read, the smallest
lettering, the words missed. A picture fails below --min-share of its words
read or below the lettering size; the arrangement drawings
(entries 1 to 6) fail as well when their source writes fewer than
--min-words words, so that their title blocks and labels stay.

With --scale 2 the window is drawn on a double-density screen
(tests/ui/screens/uhd.json) and the box is cropped at twice its size.

Usage: ocr_check.py [--render-window PATH] [--scale 1|2] [--keep DIR]
                    [--sources DIR] [--min-share 0.9] [--min-words 12]
                    [--min-lettering 13] [ENTRY ...]
--sources reads the source texts from another directory than resources/art
(for instance an older revision's, to compare).
ENTRY is a number 1 to 10; default: all ten. Exit status 1 on a failure,
2 when a tool is missing or the window cannot be drawn.
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

from PIL import Image, ImageOps

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SVG = '{http://www.w3.org/2000/svg}'
DRAWINGS = range(1, 7)  # arrangement drawings with title blocks; the rest are photographs
# tesseract reads lettering best at a cap height of about 30 px: the crop is
# enlarged to three times the window's size in window pixels (so 1.5 times at
# scale 2) with a Lanczos filter before it is read.
OCR_ZOOM = 3


def stop(message):
    """A tool missing or the window not drawn: exit status 2."""
    print('ocr_check: ' + message, file=sys.stderr)
    sys.exit(2)


def words(text):
    # O and 0 are one letter here: the drawings' face draws them alike, and
    # only the context tells "BC-01" from "BC-O1"
    text = unicodedata.normalize('NFKC', text).casefold()
    found = []
    for token in text.split():
        word = re.sub(r'[^0-9a-z]', '', token).replace('o', '0')
        if word:
            found.append(word)
    return found


def source_texts(svg_path):
    """The words of each <text> element, one list per element."""
    root = ET.parse(svg_path).getroot()
    return [w for w in (words(' '.join(text.itertext())) for text in root.iter(SVG + 'text')) if w]


def font_size(value):
    """A CSS font size in px ('16', '16px'), or None."""
    match = re.fullmatch(r'\s*([0-9.]+)\s*(px)?\s*', value or '')
    return float(match.group(1)) if match else None


def smallest_lettering(svg_path):
    """The smallest font size, in the picture's pixels, of any <text> element with words,
    following font-size attributes, style attributes and class rules of the source's
    <style> down the tree (the drawings letter without scaling transforms)."""
    root = ET.parse(svg_path).getroot()
    rules = {}
    for style in root.iter(SVG + 'style'):
        for name, body in re.findall(r'\.([\w-]+)\s*\{([^}]*)\}', style.text or ''):
            size = re.search(r'font-size\s*:\s*([^;]+)', body)
            if size:
                rules[name] = font_size(size.group(1))

    def own_size(element):
        size = None
        for name in (element.get('class') or '').split():
            size = rules.get(name, size)
        size = font_size(element.get('font-size')) or size
        inline = re.search(r'font-size\s*:\s*([^;]+)', element.get('style') or '')
        return font_size(inline.group(1)) if inline else size

    smallest = None

    def walk(element, inherited):
        nonlocal smallest
        size = own_size(element) or inherited
        if element.tag == SVG + 'text' and words(' '.join(element.itertext())):
            smallest = size if smallest is None else min(smallest, size)
        for child in element:
            walk(child, size)

    walk(root, 16.0)         # the SVG default, medium
    return smallest


def enlarged_box():
    header = open(os.path.join(TOP, 'brochure', 'ServiceCatalogue.h'), encoding='utf-8').read()
    match = re.search(r'kEnlargedBounds\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}', header)
    if not match:
        stop('kEnlargedBounds not found in brochure/ServiceCatalogue.h')
    return tuple(int(n) for n in match.groups())


def entry_controls():
    """entry number -> (Image control, picture file name), from the brochure's layout."""
    form = json.load(open(os.path.join(TOP, 'resources', 'forms', 'Form3.json'), encoding='utf-8'))
    entries = {}
    for control in form['controls']:
        match = re.fullmatch(r':/pictures/entry(\d\d)_\w+\.jpg', control.get('picture', ''))
        if match:
            entries[int(match.group(1))] = (control['name'], control['picture'][len(':/pictures/'):])
    return entries


def draw_enlarged(render_window, control, scale, out):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    if scale == 2:
        env['QT_QPA_PLATFORM'] = 'offscreen:configfile=' + os.path.join(TOP, 'tests', 'ui', 'screens', 'uhd.json')
        env['QT_SCALE_FACTOR'] = '2'
    result = subprocess.run([render_window, 'Form3', out, control], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or not os.path.exists(out):
        sys.stderr.write(result.stderr)
        stop(f'{render_window} could not draw the brochure with {control} enlarged')


def without_lines(image, min_run, max_thick):
    """A copy of a grey image (dark ink on light) with every dark pixel that lies on a
    horizontal or vertical run at least min_run long and at most max_thick thick made white."""
    w, h = image.size
    grey = bytearray(image.tobytes())
    dark = bytes(1 if v < 128 else 0 for v in grey)

    def runs(length, step, count, stride):
        """Run length through each dark pixel along one direction."""
        out = [0] * (w * h)
        for line in range(count):
            at = line * stride
            i = 0
            while i < length:
                if dark[at + i * step]:
                    start = i
                    while i < length and dark[at + i * step]:
                        i += 1
                    for k in range(start, i):
                        out[at + k * step] = i - start
                else:
                    i += 1
        return out

    across = runs(w, 1, h, w)
    down = runs(h, w, w, 1)
    for i in range(w * h):
        if dark[i] and ((across[i] >= min_run and down[i] <= max_thick) or
                        (down[i] >= min_run and across[i] <= max_thick)):
            grey[i] = 255
    return Image.frombytes('L', (w, h), bytes(grey))


def read_back(image_path, crop, scale, keep):
    left, top, width, height = (n * scale for n in crop)
    view = Image.open(image_path).convert('RGB').crop((left, top, left + width, top + height))
    if keep:
        view.save(keep)
    zoom = OCR_ZOOM / scale
    big = view.resize((round(view.width * zoom), round(view.height * zoom)), Image.LANCZOS).convert('L')
    # tesseract's line recogniser is trained on dark text on a light ground:
    # light lettering (a blueprint's, a stencil on a dark pipe) is read from the negative
    images = []
    for polarity, image in (('positive', big), ('negative', ImageOps.invert(big))):
        images.append((polarity, image))
        # lines of 30 window pixels or more, at most 4 thick: longer than any stroke of a letter
        images.append((polarity + '-clean', without_lines(image, 30 * OCR_ZOOM, 4 * OCR_ZOOM)))
    found = []            # (word, x, y): each place a word was read, over all readings
    with tempfile.TemporaryDirectory() as tmp:
        for name, image in images:
            path = os.path.join(tmp, name + '.png')
            image.save(path)
            # page layout 11: sparse text, labels and dimensions scattered over a drawing;
            # 3: blocks of text, as in a title block. Thresholding 0: one threshold for
            # the page (Otsu); 2: a local one (Sauvola), for lettering on a photograph's
            # uneven ground.
            for mode, threshold in (('11', '0'), ('3', '0'), ('11', '2')):
                result = subprocess.run(['tesseract', path, 'stdout', '--psm', mode, '-l', 'eng',
                                         '-c', 'thresholding_method=' + threshold, 'tsv'],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                if result.returncode != 0:
                    stop('tesseract failed on ' + image_path)
                for row in result.stdout.splitlines()[1:]:
                    cells = row.split('\t')
                    if len(cells) < 12 or cells[0] != '5':
                        continue
                    x, y = int(cells[6]) + int(cells[8]) / 2, int(cells[7]) + int(cells[9]) / 2
                    found += [(word, x, y) for word in words(cells[11])]
    # one word read at one place by several readings counts once
    near = 12 * OCR_ZOOM
    places = []
    for word, x, y in found:
        if not any(w == word and abs(x - px) < near and abs(y - py) < near for w, px, py in places):
            places.append((word, x, y))
    return collections.Counter(word for word, _, _ in places)


def compare(texts, read):
    """The source words not read: texts is a list of word lists (one per text
    element), read a Counter of the words tesseract returned."""
    have = collections.Counter(read)
    missed = []
    for text in texts:
        i = 0
        while i < len(text):
            # the longest run of this element's words read as one word, else the word alone
            for j in range(len(text), i, -1):
                joined = ''.join(text[i:j])
                if have[joined] > 0:
                    have[joined] -= 1
                    i = j
                    break
            else:
                missed.append(text[i])
                i += 1
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('entries', nargs='*', type=int)
    parser.add_argument('--render-window', default=os.path.join(TOP, 'build', 'dev', 'tools', 'render-window'))
    parser.add_argument('--scale', type=int, choices=(1, 2), default=1)
    parser.add_argument('--keep', help='directory to keep the cropped enlarged views in')
    parser.add_argument('--sources', default=os.path.join(TOP, 'resources', 'art'),
                        help='directory of the pictures\' SVG sources')
    parser.add_argument('--min-share', type=float, default=0.9)
    parser.add_argument('--min-words', type=int, default=12)
    parser.add_argument('--min-lettering', type=float, default=13)
    args = parser.parse_args()

    if shutil.which('tesseract') is None:
        stop('tesseract is not installed (Debian: tesseract-ocr)')
    if not os.access(args.render_window, os.X_OK):
        stop(f'no render-window at {args.render_window}; build the target render-window')
    controls = entry_controls()
    crop = enlarged_box()
    wanted = args.entries or sorted(controls)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)

    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for entry in wanted:
            if entry not in controls:
                stop(f'no entry {entry} in Form3.json')
            control, picture = controls[entry]
            texts = source_texts(os.path.join(args.sources, picture + '.svg'))
            expected = [w for text in texts for w in text]
            shot = os.path.join(tmp, f'{control}.png')
            draw_enlarged(args.render_window, control, args.scale, shot)
            keep = os.path.join(args.keep, f'entry{entry:02d}_x{args.scale}.png') if args.keep else None
            read = read_back(shot, crop, args.scale, keep)
            missed = compare(texts, read)
            share = 1.0 if not expected else 1 - len(missed) / len(expected)
            problems = []
            if share < args.min_share:
                problems.append(f'below {args.min_share:.0%}')
            with Image.open(os.path.join(TOP, 'resources', 'pictures', picture)) as image:
                reduction = min(crop[2] / image.width, crop[3] / image.height)
            smallest = smallest_lettering(os.path.join(args.sources, picture + '.svg'))
            lettering = '' if smallest is None else f', smallest lettering {smallest * reduction:.1f} px enlarged'
            if smallest is not None and smallest * reduction < args.min_lettering:
                problems.append(f'lettering below {args.min_lettering:g} px enlarged')
            if entry in DRAWINGS and len(expected) < args.min_words:
                problems.append(f'only {len(expected)} words, a drawing needs {args.min_words}')
            failed |= bool(problems)
            line = (f'{"FAIL" if problems else "PASS"}: entry {entry:2d} {picture} x{args.scale}: '
                    f'{share:6.1%} of {len(expected)} words read{lettering}')
            if problems:
                line += ' (' + '; '.join(problems) + ')'
            if missed:
                line += '; missed: ' + ' '.join(missed)
            print(line, flush=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

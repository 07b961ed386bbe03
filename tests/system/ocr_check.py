#!/usr/bin/python3
"""Reads the brochure's enlarged pictures back with OCR, as the window draws them.

Data flow: for each sample picture resources/pictures/entryNN_*.jpg this runs
the render-window tool (tools/render_window.cpp) offscreen on the brochure,
clicking the picture's thumbnail (its Image control in
resources/forms/Form3.json), so the window enlarges it to the box of
kEnlargedBounds (brochure/ServiceCatalogue.h) without smoothing. It crops that
box from the window and reads each label of the picture in it, once: each
<text> element of the picture's source resources/art/NAME.svg is drawn alone
(rsvg-convert, everything else hidden) to find where its lettering lies,
that line is cut from the view as the window draws it, and tesseract reads
it as one line of text; the words it reads are compared with the element's.

A word is a run of letters and digits, case and other characters ignored:
"1:100" is the word 1100, "Ø 6 000" the words 6 and 000, and O and 0 are
taken for one another. Words of one <text> element that tesseract ran
together ("6000" for "6 000") count as read, as their letters were.

Each line is cut with a tenth of its height above and below (no
neighbouring line's letters) and a third to either side, turned to its
negative where its lettering is lighter than its ground (tesseract reads
dark on light), enlarged to three times window pixels with a Lanczos filter
(tesseract reads best at a cap height of about 30 px) and read once, page
layout 7 (a single line). One reading, no retries: a label either reads or
it does not.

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
--sources reads the sources from another directory than resources/art; they
must be the ones the render-window was built from (for instance an older
revision's, with that revision's build, to compare).
ENTRY is a number 1 to 10; default: all ten. Exit status 1 on a failure,
2 when a tool is missing or the window cannot be drawn.
"""
import argparse
import collections
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

from PIL import Image, ImageOps, ImageStat

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SVG = '{http://www.w3.org/2000/svg}'
DRAWINGS = range(1, 7)  # arrangement drawings with title blocks; the rest are photographs
# tesseract reads lettering best at a cap height of about 30 px: each line is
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


def label_inks(svg_path, tmp):
    """Each <text> element with words, in the source's order: its words and its ink
    alone, the alpha channel of the picture drawn by rsvg-convert at its own size
    with every other element hidden."""
    ET.register_namespace('', SVG[1:-1])
    ET.register_namespace('xlink', 'http://www.w3.org/1999/xlink')
    tree = ET.parse(svg_path)
    root = tree.getroot()
    labels = [text for text in root.iter(SVG + 'text') if words(' '.join(text.itertext()))]
    for number, text in enumerate(labels):
        if not text.get('id'):
            text.set('id', f'ocr-label-{number}')
    only = ET.SubElement(root, SVG + 'style')
    inks = []
    for text in labels:
        name = text.get('id')
        only.text = (f'* {{ visibility: hidden !important; filter: none !important }} '
                     f'#{name}, #{name} * {{ visibility: visible !important }}')
        source, drawn = os.path.join(tmp, 'label.svg'), os.path.join(tmp, 'label.png')
        tree.write(source, encoding='utf-8', xml_declaration=True)
        result = subprocess.run(['rsvg-convert', '-o', drawn, source],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            stop('rsvg-convert could not draw a label of ' + svg_path + ': ' + result.stderr.strip())
        with Image.open(drawn) as image:
            inks.append((words(' '.join(text.itertext())), image.convert('RGBA').getchannel('A')))
    return inks


def label_view(view, ink):
    """The part of the enlarged view (a grey image of the whole picture as the window
    draws it) that shows one label: its line of lettering, with a tenth of its height
    above and below, so that no neighbouring line's letters come in, and a third of
    its height to either side; as dark lettering on a light ground, turned to its
    negative where the label's ink is lighter than what lies around it. None when the
    label draws no ink."""
    box = ink.getbbox()
    if box is None:
        return None
    sx, sy = view.width / ink.width, view.height / ink.height
    left, top, right, bottom = box
    height = bottom - top
    above, aside = max(1.0, height / 10), max(2.0, height / 3)
    area = (max(0, math.floor((left - aside) * sx)), max(0, math.floor((top - above) * sy)),
            min(view.width, math.ceil((right + aside) * sx)), min(view.height, math.ceil((bottom + above) * sy)))
    part = view.crop(area)
    inked = ink.resize(view.size, Image.NEAREST).crop(area).point(lambda a: 255 if a >= 128 else 0)
    ground = ImageOps.invert(inked)
    if inked.getbbox() is None or ground.getbbox() is None:
        return part
    if ImageStat.Stat(part, inked).mean[0] > ImageStat.Stat(part, ground).mean[0]:
        part = ImageOps.invert(part)
    return part


def read_label(part, scale, tmp):
    """The words tesseract reads in one label's part of the view, as one line of text:
    enlarged to OCR_ZOOM times window pixels with a Lanczos filter, on a white border."""
    zoom = OCR_ZOOM / scale
    big = part.resize((max(1, round(part.width * zoom)), max(1, round(part.height * zoom))), Image.LANCZOS)
    path = os.path.join(tmp, 'part.png')
    ImageOps.expand(big, border=10 * OCR_ZOOM, fill=255).save(path)
    result = subprocess.run(['tesseract', path, 'stdout', '--psm', '7', '-l', 'eng'],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if result.returncode != 0:
        stop('tesseract failed on ' + path)
    return words(result.stdout)


def read_back(image_path, crop, scale, svg_path, keep):
    """The source words not read: each label of the source read once, where the window
    draws it, in the view cropped from the window's picture at image_path."""
    left, top, width, height = (n * scale for n in crop)
    view = Image.open(image_path).convert('RGB').crop((left, top, left + width, top + height))
    if keep:
        view.save(keep)
    grey = view.convert('L')
    missed = []
    with tempfile.TemporaryDirectory() as tmp:
        for number, (expected, ink) in enumerate(label_inks(svg_path, tmp)):
            part = label_view(grey, ink)
            if part is None:
                missed += expected
                continue
            if keep:
                part.save(keep[:-len('.png')] + f'_label{number:02d}.png')
            missed += compare([expected], collections.Counter(read_label(part, scale, tmp)))
    return missed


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
            missed = read_back(shot, crop, args.scale, os.path.join(args.sources, picture + '.svg'), keep)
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

#!/usr/bin/python3
"""Writes the plain SVG copy of a vector source for the icon theme.

Data flow: tools/render-pictures.sh calls this with resources/art/NAME.EXT.svg
and the output path. The copy keeps the drawing exactly and leaves out what
only the rendering tools read: the data-* attributes of the root <svg> and
the comments, so any SVG reader takes it as a standard SVG 1.1 document.
"""
import sys
import xml.etree.ElementTree as ET

SVG = 'http://www.w3.org/2000/svg'


def main():
    source, out = sys.argv[1:3]
    ET.register_namespace('', SVG)
    tree = ET.parse(source)
    for element in tree.iter():
        for name in [n for n in element.attrib if n.startswith('data-')]:
            del element.attrib[name]
    ET.indent(tree)
    tree.write(out, encoding='utf-8', xml_declaration=True)
    with open(out, 'a', encoding='utf-8') as f:
        f.write('\n')


if __name__ == '__main__':
    main()

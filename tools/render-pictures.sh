#!/usr/bin/env bash
# Renders every vector source resources/art/NAME.EXT.svg to the embedded
# picture resources/pictures/NAME.EXT (see tools/finish_picture.py) and, for
# high-density screens, to NAME@2x.EXT at twice its size, finished the same way.
# A source with data-theme-sizes="256 ..." is the program's icon in the
# desktop's icon theme as well: those sizes and a plain SVG copy
# (tools/clean_svg.py) go to resources/desktop/icons/, installed, not embedded.
# One with data-windows-sizes="24 ..." gives, at those sizes, the small
# pictures Windows' icon needs beside the embedded ones, in
# resources/windows/icons/.
# The brochure's sample pictures (entry*.jpg) are shown as 49 x 41
# thumbnails: those copies are rendered ahead too, by the program's own
# drawing (tools/shown_pictures.cpp, built in build/dev), into
# resources/pictures/shown/.
# Usage: tools/render-pictures.sh [NAME.EXT.svg ...]   (default: all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
need=()
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
fc-list : family | grep -i titr >/dev/null || need+=(fonts-farsiweb)
fc-list : family | grep -i 'Liberation Serif' >/dev/null || need+=(fonts-liberation2)
if [ ${#need[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$top/resources/art"
sources=("$@"); [ ${#sources[@]} -gt 0 ] || sources=(*.svg)
# attr SVG NAME: the root element's attribute NAME, empty when absent
attr() { /usr/bin/python3 -c 'import sys,xml.etree.ElementTree as E; print(E.parse(sys.argv[1]).getroot().get(sys.argv[2],""))' "$1" "$2"; }
samples=()
for svg in "${sources[@]}"; do
  svg=$(basename "$svg")
  target=${svg%.svg}
  sizes=$(attr "$svg" data-sizes)
  theme_sizes=$(attr "$svg" data-theme-sizes)
  windows_sizes=$(attr "$svg" data-windows-sizes)
  if [ -n "$sizes" ]; then
    for s in $sizes; do
      rsvg-convert -w "$s" -h "$s" -o "$tmp/r.png" "$svg"
      /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/pictures/${target%.png}_$s.png"
    done
  else
    rsvg-convert -o "$tmp/r.png" "$svg"
    /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/pictures/$target"
    rsvg-convert -z 2 -o "$tmp/r.png" "$svg"
    /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/pictures/${target%.*}@2x.${target##*.}"
  fi
  if [ -n "$theme_sizes" ]; then
    for s in $theme_sizes; do
      rsvg-convert -w "$s" -h "$s" -o "$tmp/r.png" "$svg"
      /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/desktop/icons/${target%.png}_$s.png"
    done
    /usr/bin/python3 "$top/tools/clean_svg.py" "$svg" "$top/resources/desktop/icons/${target%.png}.svg"
  fi
  for s in $windows_sizes; do
    rsvg-convert -w "$s" -h "$s" -o "$tmp/r.png" "$svg"
    /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/windows/icons/${target%.png}_$s.png"
  done
  case $target in entry*.jpg) samples+=("$top/resources/pictures/$target") ;; esac
  echo "rendered $target"
done
if [ ${#samples[@]} -gt 0 ]; then
  (cd "$top" && cmake --preset dev >/dev/null && cmake --build --preset dev --target shown-pictures >/dev/null)
  for picture in "${samples[@]}"; do
    "$top/build/dev/tools/shown-pictures" "$picture" 49x41
    echo "rendered the thumbnails of $(basename "$picture")"
  done
fi

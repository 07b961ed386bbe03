#!/usr/bin/env bash
# Renders every vector source resources/art/NAME.EXT.svg to the embedded
# picture resources/pictures/NAME.EXT (see tools/finish_picture.py).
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
for svg in "${sources[@]}"; do
  svg=$(basename "$svg")
  target=${svg%.svg}
  sizes=$(/usr/bin/python3 -c 'import sys,xml.etree.ElementTree as E; print(E.parse(sys.argv[1]).getroot().get("data-sizes",""))' "$svg")
  if [ -n "$sizes" ]; then
    for s in $sizes; do
      rsvg-convert -w "$s" -h "$s" -o "$tmp/r.png" "$svg"
      /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/pictures/${target%.png}_$s.png"
    done
  else
    rsvg-convert -o "$tmp/r.png" "$svg"
    /usr/bin/python3 "$top/tools/finish_picture.py" "$tmp/r.png" "$svg" "$top/resources/pictures/$target"
  fi
  echo "rendered $target"
done

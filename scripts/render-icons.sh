#!/usr/bin/env bash
# Renders the sized PNG icons of the hicolor theme from their SVG sources in dist/icons (rsvg-convert,
# Debian package librsvg2-bin). The PNGs are kept in the tree: building and packaging need no renderer.
# Run after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")/../dist/icons/hicolor"
for svg in scalable/*/*.svg; do
  context=$(basename "$(dirname "$svg")")
  name=$(basename "$svg" .svg)
  for size in 48 128; do
    mkdir -p "${size}x${size}/$context"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/$context/$name.png"
  done
done

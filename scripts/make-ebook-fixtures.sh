#!/usr/bin/env bash
# Remakes the CHM and EPUB books the converter tests read, with real tools: the CHM with Free Pascal's
# CHM compiler `chmcmd` (Debian fp-utils), the EPUB 3 and the EPUB 2 (with an NCX) with pandoc (Debian
# pandoc), and a protected EPUB: the EPUB 2 with a cipher description added by `zip`. The CHM's sources
# stay beside it so that the tests compare every converted file with them byte for byte; the EPUBs'
# files are compared with what `unzip` reads. Run it only when the sources change.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/ebooks"

# CHM: a small Chinese help site in GBK (code page 936) with a contents (.hhc) and an index (.hhk).
(cd chm-site && chmcmd --no-html-scan book.hhp >/dev/null && mv book.chm ../site.chm)

# EPUB 3 (navigation document) and EPUB 2 (NCX) from the same Markdown.
pandoc epub-source.md --to epub3 --metadata-file=epub-meta.yaml -o book3.epub
pandoc epub-source.md --to epub2 --metadata-file=epub-meta.yaml -o book2.epub

# Protected: a cipher other than font obfuscation over a page.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp book2.epub drm.epub
mkdir -p "$tmp/META-INF" && cp encryption.xml "$tmp/META-INF/"
(cd "$tmp" && zip -q "$OLDPWD/drm.epub" META-INF/encryption.xml)

# What the EPUBs hold, as unzip reads it: the tests compare the converted files with these.
rm -rf book3-files book2-files
unzip -q -o book3.epub -d book3-files
unzip -q -o book2.epub -d book2-files

# crashes-chmlib.chm is not made here: libFuzzer found it from site.chm (byte 5648 changed); the CHM
# library divides by zero on it, which the tests show the reader survives.

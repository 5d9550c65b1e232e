#!/usr/bin/env bash
# Regenerates src/text/pinyin_tables.inc: the toneless pinyin readings of every
# two-byte character of the program's text, from the readings of Debian's
# golang-github-mozillazg-go-pinyin-dev (MIT; data of the pinyin-data project,
# itself drawn from Unicode's Unihan database) and the two-byte codes of
# src/text/gb18030_tables.inc. Needs node and that package (installed here when
# missing); the build needs neither.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pkg=golang-github-mozillazg-go-pinyin-dev
dict=/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go
if [ ! -f "$dict" ]; then
  apt-get install -y -q --no-install-recommends "$pkg"
fi
version=$(dpkg-query -W -f='${Version}' "$pkg")
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
node "$here/generate.mjs" "$dict" "$root/src/text/gb18030_tables.inc" "$version" > "$tmp"
mv "$tmp" "$root/src/text/pinyin_tables.inc"
echo "wrote src/text/pinyin_tables.inc"

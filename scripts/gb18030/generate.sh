#!/usr/bin/env bash
# Regenerates src/text/gb18030_tables.inc from this machine's glibc iconv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -o "$work/generate" "$here/generate.cpp"
"$work/generate" > "$work/gb18030_tables.inc"
mv "$work/gb18030_tables.inc" "$root/src/text/gb18030_tables.inc"
echo "wrote src/text/gb18030_tables.inc"

#!/usr/bin/env bash
# Regenerates src/checkup/strength_tables.inc: the ranked word lists and
# keyboard layouts the password estimator looks in. From npm's zxcvbn (MIT,
# Copyright 2012-2016 Dan Wheeler and Dropbox, Inc.: its frequency lists and
# adjacency graphs), the pinyin readings of src/text/pinyin_tables.inc (see
# scripts/pinyin/generate.sh) and chinese_passwords.txt beside this script.
# Needs node and npm; the build needs neither.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund --silent zxcvbn@4.4.2)
node "$here/generate.mjs" "$work/node_modules/zxcvbn" "$root/src/text/pinyin_tables.inc" \
  "$root/src/text/gb18030_tables.inc" "$here/chinese_passwords.txt" > "$work/strength_tables.inc"
mv "$work/strength_tables.inc" "$root/src/checkup/strength_tables.inc"
echo "wrote src/checkup/strength_tables.inc"

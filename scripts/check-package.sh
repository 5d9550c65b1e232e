#!/usr/bin/env bash
# The package for Windows users holds exactly the program and the guide, the
# guide as Notepad wants it: UTF-8 with its mark and CR LF line ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$VORDA_ROOT/scripts/package.sh"
say "the package's contents"
zips=("$VORDA_ROOT"/dist/Vorda-*-win64.zip)
[ "${#zips[@]}" = 1 ] && [ -f "${zips[0]}" ] || die "expected one dist/Vorda-<version>-win64.zip, found: ${zips[*]}"
zip=${zips[0]}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && LC_ALL=C.UTF-8 cmake -E tar xf "$zip")
# Sorted by bytes, whatever the locale: ASCII names come first.
names=$(cd "$out" && LC_ALL=C.UTF-8 find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "./vorda.exe ./使用说明.txt " ] || die "the package holds: $names"
cmp -s "$out/vorda.exe" "$BUILD_RELEASE/bin/vorda.exe" || die "vorda.exe in the package is not the release build"
guide="$out/使用说明.txt"
[ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || die "使用说明.txt does not start with the UTF-8 mark"
lines=$(grep -c '' "$guide")
crlf=$(grep -c $'\r$' "$guide")
[ "$lines" = "$crlf" ] || die "使用说明.txt: $((lines - crlf)) of $lines lines do not end in CR LF"
tail -c +4 "$guide" | tr -d '\r' | cmp -s - "$VORDA_ROOT/docs/使用说明.md" || die "使用说明.txt is not docs/使用说明.md"
say "package ok: $(basename "$zip") (vorda.exe, 使用说明.txt)"

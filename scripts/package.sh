#!/usr/bin/env bash
# Builds the release and writes dist/Vorda-<version>-win64.zip: vorda.exe and
# the guide for its users as 使用说明.txt (UTF-8 with its mark, CR LF, so that
# Notepad shows it). Not one of the two README commands.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_missing
build_program

# The version the program's resource carries: 1, 0, 0, 0 gives 1.0.0.
version=$(sed -n 's/^#define VORDA_VERSION \([0-9]*\), *\([0-9]*\), *\([0-9]*\),.*/\1.\2.\3/p' "$VORDA_ROOT/res/vorda.rc")
[ -n "$version" ] || die "no version in res/vorda.rc"

dist="$VORDA_ROOT/dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$BUILD_RELEASE/bin/vorda.exe" "$stage/vorda.exe"
{
  printf '\xEF\xBB\xBF'
  sed 's/\r$//; s/$/\r/' "$VORDA_ROOT/docs/使用说明.md"
} > "$stage/使用说明.txt"

mkdir -p "$dist"
zip="$dist/Vorda-$version-win64.zip"
rm -f "$zip"
# Names in UTF-8, marked so in the archive, as Windows' own zip folders read them.
(cd "$stage" && LC_ALL=C.UTF-8 cmake -E tar cf "$zip" --format=zip vorda.exe 使用说明.txt)
say "written: $zip"

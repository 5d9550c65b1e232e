#!/usr/bin/env bash
# A store written by one build opens in the other with the same records.
# Arguments: the native storetool, the Windows storetool (run under Wine).
set -euo pipefail
native=$1
windows=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/vorda-cross-XXXXXX")
trap 'rm -rf "$dir"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

"$native" write "$dir/native-written"
wine "$windows" check "$(winpath "$dir/native-written")"
echo "native store opens in the Windows build"

wine "$windows" write "$(winpath "$dir/windows-written")"
"$native" check "$dir/windows-written"
echo "Windows store opens in the native build"

# What the access password alone reads, the same from either build.
diff <("$native" dump "$dir/native-written") <(wine "$windows" dump "$(winpath "$dir/native-written")" | tr -d '\r')
echo "both builds dump the same texts"

# Someone with the files and the program reads the user name and the column
# titles, and no entry and no password: those of a file of the older layout
# show, so the dump would show them.
for tool in "$native" "wine $windows"; do
  case $tool in
    wine*) dumped=$($tool dump "$(winpath "$dir/windows-written")" | tr -d '\r') ;;
    *) dumped=$($tool dump "$dir/native-written") ;;
  esac
  grep -q $'\t1\t名1\t\*1\*用户甲$' <<<"$dumped" || { echo "the user name is not in the dump"; exit 1; }
  for secret in 'pass word' 's3cr3t!' 'bank.example' '密码一二三'; do
    if grep -qF "$secret" <<<"$dumped"; then echo "the dump shows '$secret'"; exit 1; fi
  done
done
"$native" legacy "$dir/legacy"
"$native" dump "$dir/legacy" | grep -qF 's3cr3t!' || { echo "the dump misses what the older layout shows"; exit 1; }
echo "the files alone show no entry and no password"

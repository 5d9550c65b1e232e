#!/usr/bin/env bash
# The rooms of src/ depend one way: a file may include its own room and rooms
# below it, never a room above it or beside it. docs/architecture.md draws them.
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A floor=([text]=1 [platform]=2 [storage]=3 [ui]=4 [shared]=5
                  [libraries]=6 [settings]=6 [mainwindow]=7 [signin]=7 [app]=8)

bad=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  from=${file%%/*}
  to=${target%%/*}
  [[ $target == */* ]] || continue          # a header of the file's own folder
  [[ -n ${floor[$to]:-} ]] || continue      # not one of ours (skin/, tests/)
  if [[ -z ${floor[$from]:-} ]]; then
    echo "src/$file: room $from has no floor in scripts/check-rooms.sh"; bad=1; continue
  fi
  if [[ $from != "$to" ]] && (( floor[$to] >= floor[$from] )); then
    echo "src/$file includes $target: $from may not include $to"; bad=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' . | sed 's#^\./##')

if (( bad )); then
  echo "a room includes a room above or beside it" >&2
  exit 1
fi
echo "rooms: every include goes down"

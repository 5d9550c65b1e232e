#!/usr/bin/env bash
# The rooms of src/ depend one way: a file may include its own room and rooms
# below it, never a room above it or beside it. docs/architecture.md draws them.
# skin/ (the engine, its skins and the exe's side of loading it) counts as a
# room on floor 6: it may take the skinning room and below, never a window.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=([text]=1 [platform]=2 [checkup]=2 [storage]=3 [datafiles]=4 [ui]=4 [shared]=5 [skinning]=5
                  [libraries]=6 [settings]=6 [skin]=6 [mainwindow]=7 [signin]=7 [app]=8)

bad=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  if [[ $file == skin/* ]]; then
    from=skin
  else
    from=${file#src/}
    from=${from%%/*}
  fi
  to=${target%%/*}
  [[ $target == */* ]] || continue          # a header of the file's own folder
  [[ -n ${floor[$to]:-} ]] || continue      # not one of ours (tests/, skin/'s own folders)
  if [[ -z ${floor[$from]:-} ]]; then
    echo "$file: room $from has no floor in scripts/check-rooms.sh"; bad=1; continue
  fi
  if [[ $from != "$to" ]] && (( floor[$to] >= floor[$from] )); then
    echo "$file includes $target: $from may not include $to"; bad=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' src skin)

if (( bad )); then
  echo "a room includes a room above or beside it" >&2
  exit 1
fi
echo "rooms: every include goes down"

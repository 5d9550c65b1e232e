#!/usr/bin/env bash
# Runs a command with a read-only folder to hand to it: <base>/rw is an empty
# writable folder and <base>/ro shows the same files through a read-only bind
# mount, as a read-only share or medium would. Root is not stopped by Unix
# permissions, so a mode of 555 would not do.
#   readonly_folder.sh <base> <command...>
set -uo pipefail
base=$1
shift
umount "$base/ro" 2>/dev/null
rm -rf "$base"
mkdir -p "$base/rw" "$base/ro"
if ! mount --bind -o ro "$base/rw" "$base/ro" 2>"$base.err"; then
  echo "cannot make a read-only folder here: $(cat "$base.err")" >&2
  rmdir "$base/ro"
fi
rm -f "$base.err"
"$@"
status=$?
umount "$base/ro" 2>/dev/null
rm -rf "$base"
exit $status

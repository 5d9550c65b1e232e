#!/usr/bin/env bash
# Runs a command in a Wine prefix of its own whose display runs at another DPI
# (LogPixels under HKCU\Control Panel\Desktop, which Wine 8 reads as a program
# starts). The prefix is made once, as scripts/common.sh makes the main one;
# its wineserver ends with the command.
#   dpi_prefix.sh <prefix> <dpi> <command...>
set -uo pipefail
prefix=$1
dpi=$2
shift 2
export VORDA_WINEPREFIX=$prefix
source "$(dirname "$0")/../../scripts/common.sh"
wine_setup || exit 1
if [ ! -f "$WINEPREFIX/.vorda-dpi-$dpi" ]; then
  if ! { wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f && wineserver -w; } \
    >"$WINEPREFIX.log" 2>&1; then
    cat "$WINEPREFIX.log" >&2
    echo "cannot set the prefix's DPI to $dpi" >&2
    exit 1
  fi
  rm -f "$WINEPREFIX.log"
  touch "$WINEPREFIX/.vorda-dpi-$dpi"
fi
"$@"
status=$?
wineserver -k 2>/dev/null
exit $status

#!/usr/bin/env bash
# Plays fresh seeds of the simulation on every core for as long as it is given
# (minutes, 30 when not given) and prints each failing seed, so that it can be
# replayed with build/native/bin/vorda_sim --seed=N --trace. A seed that fails
# is fixed, then joins tests/sim/seeds.txt.
#   bash scripts/soak.sh [minutes]
set -euo pipefail
source "$(dirname "$0")/common.sh"

minutes=${1:-30}
install_missing
build_native >/dev/null
say "fresh seeds for $minutes minutes on $(nproc) cores"
logs=()
for core in $(seq 1 "$(nproc)"); do
  log="$BUILD_NATIVE/soak-$core.log"
  logs+=("$log")
  "$BUILD_NATIVE/bin/vorda_sim" --fixed=0 --seconds=$((minutes * 60)) --keep-going --no-shrink >"$log" 2>&1 &
done
status=0
wait || status=$?
for log in "${logs[@]}"; do
  grep '^FAILED: seed' "$log" || true
  tail -n 2 "$log" | grep -v '^FAILED: seed' || true
done
if grep -q '^FAILED: seed' "${logs[@]}"; then
  say "failing seeds above: replay each with build/native/bin/vorda_sim --seed=N --trace"
  exit 1
fi
say "no failing seed"

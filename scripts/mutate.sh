#!/usr/bin/env bash
# Proves the simulation: puts each fault of tests/sim/mutations back into a
# scratch copy of the code, one at a time, builds the simulation there and
# plays the seeds that once failed, then seeds 1, 2, ... until a check fails or
# the time is up. Prints a table; exits non-zero when a fault escapes or its
# patch no longer applies.
#   bash scripts/mutate.sh [seconds per mutation (120)] [mutation names...]
set -euo pipefail
source "$(dirname "$0")/common.sh"

seconds=${1:-120}
shift || true
install_missing
scratch="$VORDA_ROOT/build/mutate"
tree="$scratch/tree"
mkdir -p "$tree"

# The tree as it stands (uncommitted changes too), copied file by file where
# it differs, so that the scratch build rebuilds only what changed.
say "scratch copy ($tree)"
(cd "$VORDA_ROOT" && git ls-files -co --exclude-standard) | while IFS= read -r f; do
  [ -f "$VORDA_ROOT/$f" ] || continue
  if ! cmp -s "$VORDA_ROOT/$f" "$tree/$f"; then
    mkdir -p "$(dirname "$tree/$f")"
    # A fresh time, so that the scratch build never keeps an object of other contents.
    cp "$VORDA_ROOT/$f" "$tree/$f"
  fi
done
cmake -S "$tree" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target vorda_sim >/dev/null
# The code as it stands: a seed counts as caught only when it passes here.
cp "$scratch/build/bin/vorda_sim" "$scratch/vorda_sim.baseline"

if [ $# -gt 0 ]; then
  patches=()
  for name in "$@"; do patches+=("$VORDA_ROOT/tests/sim/mutations/$name.patch"); done
else
  patches=("$VORDA_ROOT"/tests/sim/mutations/*.patch)
fi

rows=()
escaped=0
for patch in "${patches[@]}"; do
  name=$(basename "$patch" .patch)
  say "$name: $(head -n 1 "$patch")"
  if ! (cd "$tree" && patch -p1 --dry-run --silent <"$patch" >/dev/null 2>&1); then
    rows+=("| $name | no longer applies | | |")
    escaped=1
    continue
  fi
  (cd "$tree" && patch -p1 --silent --no-backup-if-mismatch <"$patch")
  log="$scratch/$name.log"
  started=$SECONDS
  status=0
  if cmake --build "$scratch/build" -j"$(nproc)" --target vorda_sim >"$log" 2>&1; then
    started=$SECONDS
    "$scratch/build/bin/vorda_sim" --seeds="$tree/tests/sim/seeds.txt" --fixed=1000000 --limit="$seconds" \
      --no-shrink >"$log" 2>&1 || status=$?
  else
    status=2
  fi
  took=$((SECONDS - started))
  (cd "$tree" && patch -p1 -R --silent --no-backup-if-mismatch <"$patch")
  if [ "$status" = 2 ]; then
    rows+=("| $name | does not build ($log) | | |")
    escaped=1
  elif failure=$(grep -m1 '^FAILED: seed' "$log"); then
    seed=$(sed -E 's/^FAILED: seed ([0-9]+),.*/\1/' <<<"$failure")
    check=$(sed -E 's/^FAILED: seed [0-9]+, after step [0-9]+: //' <<<"$failure" | cut -c1-90)
    if "$scratch/vorda_sim.baseline" --seed="$seed" --no-shrink >/dev/null 2>&1; then
      rows+=("| $name | caught | seed $seed, ${took} s | $check |")
    else
      rows+=("| $name | seed $seed fails without it too | | $check |")
      escaped=1
    fi
  else
    rows+=("| $name | ESCAPED ($seconds s) | | |")
    escaped=1
  fi
  echo "   ${rows[-1]}"
done

say "mutations"
echo "| Mutation | Caught? | First failing seed, after | By the check |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit "$escaped"

#!/usr/bin/env bash
# A longer fuzz run: builds build-asan/ and fuzzes every target at once for
# the given seconds (default 600) from the given seed (default: a new one
# each run).  Failing inputs are kept in tests/fuzz/corpus/<target>/, where
# every run of ./test replays them.  Further arguments go to the driver.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

seconds=${1:-600}
seed=${2:-$RANDOM}
shift $(($# < 2 ? $# : 2))

ensure_packages "${BUILD_PACKAGES[@]}"
build_tree build-asan -DSANITIZE=ON -- fuzz_driver

echo "Fuzzing every target for ${seconds}s from seed ${seed}" >&2
pids=()
for target in $(build-asan/fuzz_driver --list); do
  build-asan/fuzz_driver "$target" --corpus "tests/fuzz/corpus/$target" \
    --seconds "$seconds" --seed "$seed" "$@" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"

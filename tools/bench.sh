#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ (Release), installing Google
# Benchmark and ripgrep first when they are missing; run them from there
# afterwards.  The end-to-end search benchmark drives the cardsel built
# beside it, which the benchmarks' target builds too.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

ensure_packages "${BENCH_PACKAGES[@]}"
build_tree build-bench -DBUILD_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release -- benchmarks

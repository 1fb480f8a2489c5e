#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ (Release), installing Google
# Benchmark first when it is missing; run them from there afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

ensure_packages "${BENCH_PACKAGES[@]}"
build_tree build-bench -DBUILD_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release -- benchmarks

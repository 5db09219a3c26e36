#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs the texture-build benchmark:
# our builds beside OpenCV's warpPerspective, one thread each, ending with a table of both
# times and their ratio. Extra arguments go to the benchmark (e.g. --benchmark_filter=final).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-"$here/build-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_geometry -j4
"$build/bench/geometry/bench_geometry" --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"

#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs them: the texture builds beside
# OpenCV's warpPerspective, one thread each, ending with a table of both times and their
# ratio; then the photograph load beside a bare libjpeg decode, and the texture writes.
# Extra arguments go to the texture-build benchmark (e.g. --benchmark_filter=final).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-"$here/build-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_geometry bench_imageio -j4
"$build/bench/geometry/bench_geometry" --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"
[ "${BENCH_ONLY_GEOMETRY:-0}" = 1 ] && exit 0
"$build/bench/imageio/bench_imageio" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true

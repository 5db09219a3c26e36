#!/usr/bin/env bash
# Sets up, builds and runs every test: first in an AddressSanitizer + UndefinedBehaviorSanitizer
# build, then in the Release build (both with warnings as errors, the benchmarks built but not
# run); then each fuzz target for 20 seconds over its seeds. Any warning, failed test or fuzz
# finding fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

BUILD_TYPE=RelWithDebInfo "$here/scripts/setup.sh" "$here/build-sanitize" \
  -DORV_SANITIZE=ON -DBUILD_TESTING=ON -DORV_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs"

# The benchmarks are built here (not run), so that their code keeps compiling cleanly.
"$here/scripts/setup.sh" "$here/build" -DBUILD_TESTING=ON -DORV_WERROR=ON -DORV_BUILD_BENCH=ON
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

"$here/scripts/fuzz.sh" run 20

#!/usr/bin/env bash
# Sets up, builds and runs every test: first in an AddressSanitizer + UndefinedBehaviorSanitizer
# build, then in the Release build, whose ctest summary ends the output.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

BUILD_TYPE=RelWithDebInfo "$here/scripts/setup.sh" "$here/build-sanitize" -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs"

"$here/scripts/setup.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

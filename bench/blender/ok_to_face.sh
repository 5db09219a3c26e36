#!/usr/bin/env bash
# What the Blender operator adds after OK for a 2048 x 2048 texture, beside the OK path's own
# work (see ok_to_face.py). Uses the Release build in build/ (BENCH_BUILD_DIR for another).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD_DIR:-"$here/build"}
cmake --build "$build" --target orv orv_sample_photo blender_addon >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/orv_sample_photo" "$work/facade.jpg" >/dev/null
blender -b --factory-startup --python-exit-code 1 --python "$here/bench/blender/ok_to_face.py" -- \
  "$build/blender" "$build/bin/orv" "$work/facade.jpg" 235,192 1194,316 1194,884 235,1008 2>&1 |
  sed -n '/^row /,$p'

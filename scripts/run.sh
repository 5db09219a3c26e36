#!/usr/bin/env bash
# Sets up and builds, then runs the main job: makes the sample photograph of a facade in
# perspective and rectifies its wall into a texture with orv, as the dialog's OK would.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"

out="$here/build/sample"
mkdir -p "$out"
"$here/build/bin/orv_sample_photo" "$out/facade.jpg" >/dev/null
"$here/build/bin/orv" info "$out/facade.jpg"
"$here/build/bin/orv" texture "$out/facade.jpg" \
  --corners 235,192 1194,316 1194,884 235,1008 --guess -o "$out/wall.jpg"
echo "The photograph is $out/facade.jpg; the texture of its wall went to $out/wall.jpg."

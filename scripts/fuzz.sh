#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh              build into build-fuzz/ (or $ORV_FUZZ_BUILD)
#   scripts/fuzz.sh run [SECS]   build, then run every target side by side for SECS seconds
#                                each (default 600) and print their figures
# $ORV_FUZZ_TARGETS names the targets to run ("jpeg tiff"); by default every fuzz_* built.
# The runs hold each input to the bound every reader keeps for a file of at most 10 KB: one
# allocation over 300 MB, or more than 300 MB live at once while the input is read
# (fuzz/HeapBound.h), is a finding. See fuzz/README.md.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_FUZZ_BUILD:-$root/build-fuzz}
corpus=${ORV_CORPUS_DIR:-$root/../shared/corpus}
# Inputs of at most this many bytes, and the memory any of them may take (MB). The
# resident size also holds the sanitizer's shadow memory and the fuzzer's corpus: its
# limit is a backstop at twice the bound, which the targets' own heap check enforces.
max_len=10240
memory_mb=300

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DORV_SANITIZE=ON -DORV_BUILD_FUZZ=ON -DBUILD_TESTING=OFF -DORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target orv_fuzzers -j4

[ "${1:-}" = run ] || exit 0
seconds=${2:-600}
targets=${ORV_FUZZ_TARGETS:-$(cd "$build/fuzz" && for f in fuzz_*; do
  [ -x "$f" ] && echo "${f#fuzz_}"; done)}

# Seeds: the shared corpus when it is there. The Exif target takes APP1 payloads, cut out of
# the corpus photographs.
seeds=$build/fuzz-seeds
mkdir -p "$seeds/exif"
if [ -d "$corpus/jpeg" ]; then
  python3 - "$corpus/jpeg" "$seeds/exif" <<'PY'
import os, sys
source, target = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(source)):
    data = open(os.path.join(source, name), 'rb').read()
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker, length = data[pos + 1], (data[pos + 2] << 8) | data[pos + 3]
        if marker == 0xE1:
            open(os.path.join(target, name + '.app1'), 'wb').write(data[pos + 4:pos + 2 + length])
            break
        if marker == 0xDA:
            break
        pos += 2 + length
PY
fi

pids=""
for t in $targets; do
  work=$build/fuzz-work/$t
  artifacts=$build/fuzz-artifacts/$t/
  mkdir -p "$work" "$artifacts"
  seed=$corpus/$t
  [ "$t" = exif ] && seed=$seeds/exif
  [ -d "$seed" ] || seed=
  # Earlier findings, kept in the project, are seeds too.
  kept=$root/fuzz/seeds/$t
  [ -d "$kept" ] || kept=
  # Diagnostics of the Exif parser and libtiff go to stderr; closing it keeps the runs fast
  # (a crash is still caught and its input saved). A small quarantine keeps the sanitizer's
  # freed blocks from counting as resident memory of the input at hand.
  ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=10} \
  "$build/fuzz/fuzz_$t" "$work" $seed $kept -max_total_time="$seconds" -max_len=$max_len \
    -malloc_limit_mb=$memory_mb -rss_limit_mb=$((2 * memory_mb)) -timeout=10 -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$artifacts" >"$build/fuzz-$t.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done

for t in $targets; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log")
  found=$(find "$build/fuzz-artifacts/$t" -type f | wc -l)
  echo "fuzz_$t: ${runs:-?} executions, $found findings (log build-fuzz/fuzz-$t.log)"
done
exit $status

#!/usr/bin/env bash
# orv batch beside xargs -P running one orv texture a wall: walls per second at N workers,
# orv batch's scaling from 1 to N workers and its peak memory. One run holds every
# measurement, interleaved in a new random order each round; the table gives medians.
#   bench/batch/batch.sh
# Environment: BENCH_BUILD_DIR (default build-bench), BENCH_PHOTOS (100), BENCH_ROUNDS (3),
# BENCH_JOBS (the cores this process may use), BENCH_SIZE (texture size, 1024x1024),
# BENCH_SCALING (worker counts for the scaling rows, default "1 2 4 8 N").
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD_DIR:-"$here/build-bench"}
photos=${BENCH_PHOTOS:-100}
rounds=${BENCH_ROUNDS:-3}
jobs=${BENCH_JOBS:-$(nproc)}
size=${BENCH_SIZE:-1024x1024}
scaling=${BENCH_SCALING:-"1 2 4 8 $jobs"}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target orv bench_e2e_photo -j4 >/dev/null
orv="$build/bin/orv"
work="$build/batch"
rm -rf "$work"
mkdir -p "$work/photos" "$work/out"

# One 6000 x 4000 photograph (24 megapixels), copied: every copy is a file of its own, so
# nothing is shared between photographs but the page cache.
wall_a=$("$build/bench/e2e/bench_e2e_photo" "$work/photos/p000.jpg")
wall_a=${wall_a% }
wall_b="3600,2500 5700,2600 5700,3850 3600,3750"
for i in $(seq 1 $((photos - 1))); do cp "$work/photos/p000.jpg" "$(printf '%s/photos/p%03d.jpg' "$work" "$i")"; done

# The same 2 x photos walls as a manifest and as xargs lines.
manifest="$work/walls.csv"
lines="$work/walls.args"
echo "photo,corners,output,size" >"$manifest"
: >"$lines"
for i in $(seq 0 $((photos - 1))); do
  p=$(printf 'p%03d' "$i")
  for w in a b; do
    corners=$wall_a
    [ "$w" = b ] && corners=$wall_b
    echo "photos/$p.jpg,\"$corners\",out/$p-$w.jpg,$size" >>"$manifest"
    echo "$work/photos/$p.jpg --corners $corners -o $work/out/$p-$w.jpg --size $size" >>"$lines"
  done
done
walls=$((photos * 2))

results="$work/results.txt"
: >"$results"
# Prints "seconds peak-kB cpu-seconds" of one run; the outputs are removed first.
measure() {
  rm -f "$work"/out/*
  local timing="$work/time.txt"
  case "$1" in
    batch) /usr/bin/time -f "%e %M %U %S" -o "$timing" "$orv" batch "$manifest" -j "$2" >/dev/null 2>"$work/batch.err" ;;
    xargs) /usr/bin/time -f "%e %M %U %S" -o "$timing" xargs -P "$2" -L 1 "$orv" texture <"$lines" >/dev/null ;;
  esac
  [ "$(ls "$work/out" | wc -l)" -eq "$walls" ] || { echo "bench: $1 -j $2 wrote too few textures" >&2; exit 1; }
  read -r seconds peak user system <"$timing"
  echo "$seconds $peak $(python3 -c "print(round($user + $system, 2))")"
}

configs=("xargs $jobs")
for n in $scaling; do configs+=("batch $n"); done
echo "photographs: $photos of 6000 x 4000, $walls walls at $size; N = $jobs; rounds: $rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  while read -r config; do
    read -r kind n <<<"$config"
    read -r seconds peak cpu <<<"$(measure "$kind" "$n")"
    echo "$kind $n $seconds $peak $cpu" >>"$results"
    echo "  round $round: $kind -j $n: $seconds s, $cpu CPU s, peak $((peak / 1024)) MB (load $(cut -d' ' -f1 /proc/loadavg))"
  done < <(printf '%s\n' "${configs[@]}" | shuf)
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$walls" "$jobs" "$size" <<'EOF'
import statistics, sys
path, walls, jobs, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
runs = {}
for line in open(path):
    kind, n, seconds, peak, cpu = line.split()
    runs.setdefault((kind, int(n)), []).append((float(seconds), int(peak), float(cpu)))
def median(kind, n, k): return statistics.median(r[k] for r in runs[(kind, n)])
rate = {key: walls / median(*key, 0) for key in runs}
print(f"\n{'run':<14}{'median s':>10}{'walls/s':>10}{'peak MB':>10}{'CPU s':>10}{'CPU ms/wall':>13}")
for key in sorted(runs):
    cpu = median(*key, 2)
    print(f"{key[0] + ' -j ' + str(key[1]):<14}{median(*key, 0):>10.2f}{rate[key]:>10.2f}"
          f"{median(*key, 1) / 1024:>10.0f}{cpu:>10.2f}{cpu / walls * 1000:>13.1f}")
print(f"\norv batch -j {jobs} / xargs -P {jobs} orv texture, walls per second: "
      f"{rate[('batch', jobs)] / rate[('xargs', jobs)]:.2f} (goal >= 1.5); CPU time a wall, "
      f"xargs / batch: {median('xargs', jobs, 2) / median('batch', jobs, 2):.2f}")
one = rate[("batch", 1)]
for (kind, n) in sorted(runs):
    if kind == "batch" and n > 1:
        # On a machine others share, the CPU time a wall costs tells what the workers lose
        # to each other, apart from the cores they did not get.
        print(f"scaling at -j {n}: {rate[(kind, n)] / one:.2f} x one worker, "
              f"{rate[(kind, n)] / one / n:.2f} of linear (goal >= 0.8); CPU time a wall "
              f"{median(kind, n, 2) / median('batch', 1, 2):.2f} x one worker's")
w, h = (int(v) for v in size.split("x"))
bound = jobs * (6000 * 4000 * 3 + w * h * 3) / 2**20 + 50
print(f"peak memory of orv batch -j {jobs}: {median('batch', jobs, 1) / 1024:.0f} MB; "
      f"bound N x (photograph + texture) + 50 MB = {bound:.0f} MB")
EOF

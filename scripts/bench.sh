#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs them: the texture builds beside
# OpenCV's warpPerspective, one thread each, ending with a table of both times and their
# ratio; then the photograph load beside a bare libjpeg decode, and the texture writes;
# then `orv texture` end to end beside an OpenCV program and ImageMagick.
#   scripts/bench.sh [benchmark arguments]   everything (arguments go to the texture builds)
#   scripts/bench.sh e2e                     the end-to-end comparison only
#   scripts/bench.sh paint                   the views' paint beside a plain drawImage only
#   scripts/bench.sh dialog                  the dialog's open command, a size change and the
#                                            smooth OK with its texture built ahead only
#   scripts/bench.sh smooth                  the smooth build beside ImageMagick only
#   scripts/bench.sh phone                   the HEIC and WebP decodes beside their tools only
#   scripts/bench.sh table                   orv beside OpenCV, libvips and ImageMagick on
#                                            JPEG, PNG and TIFF inputs, orv info beside djpeg,
#                                            the cost per megapixel from 6 to 100 MP
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-"$here/build-bench"}

# The peers of the end-to-end run; the product links none of them.
install_peers() {
  local missing=()
  for p in libopencv-imgcodecs-dev imagemagick hyperfine time libjpeg-turbo-progs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "bench: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

end_to_end() {
  install_peers
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target orv bench_e2e_photo bench_e2e_opencv -j4
  local work="$build/e2e"
  mkdir -p "$work"
  local photo="$work/photo.jpg"
  local corners
  corners=$("$build/bench/e2e/bench_e2e_photo" "$photo")
  read -r c0 c1 c2 c3 <<<"$corners"
  local magick
  magick=$(command -v convert-im6.q16 || command -v convert)
  # ImageMagick maps the corners onto the texture's corners: bilinear lookups, no filter.
  local im_points="${c0} 0,0 ${c1} 2047,0 ${c2} 2047,2047 ${c3} 0,2047"
  local orv_cmd="$build/bin/orv texture $photo --corners $corners --size 2048x2048 -o $work/orv.jpg"
  local cv_cmd="$build/bench/e2e/bench_e2e_opencv $photo $work/opencv.jpg 2048 2048 $corners"
  local im_cmd="$magick $photo -virtual-pixel black -filter point -interpolate bilinear \
-define distort:viewport=2048x2048+0+0 -distort Perspective '${im_points//,/,}' +repage \
-quality 95 $work/magick.jpg"
  # The same job on the whole photograph (corners at its corners): nothing to leave out.
  local whole_cmd="$build/bin/orv texture $photo --corners 0,0 5999,0 5999,3999 0,3999 \
--size 2048x2048 -o $work/orv-whole.jpg"
  # BENCH_BASELINE_ORV names another orv (an older build) to run beside ours.
  local base_cmd=""
  local names=(orv orv-whole opencv imagemagick)
  local extra=()
  if [ -n "${BENCH_BASELINE_ORV:-}" ]; then
    base_cmd="$BENCH_BASELINE_ORV texture $photo --corners $corners --size 2048x2048 -o $work/base.jpg"
    names+=(orv-baseline)
    extra=(-n orv-baseline "$base_cmd")
  fi
  echo "photograph: $photo (6000 x 4000), corners: $corners"
  hyperfine -N --warmup 2 --runs "${BENCH_RUNS:-15}" --export-json "$work/e2e.json" \
    -n orv "$orv_cmd" -n orv-whole "$whole_cmd" -n opencv "$cv_cmd" -n imagemagick "$im_cmd" \
    "${extra[@]}"
  # Peak memory: the least maximum resident set of five runs each.
  : >"$work/peak.txt"
  for name in "${names[@]}"; do
    local cmd
    case $name in
      orv) cmd=$orv_cmd ;; orv-whole) cmd=$whole_cmd ;; opencv) cmd=$cv_cmd ;;
      imagemagick) cmd=$im_cmd ;; orv-baseline) cmd=$base_cmd ;;
    esac
    for _ in 1 2 3 4 5; do
      /usr/bin/time -f "$name %M" -a -o "$work/peak.txt" sh -c "exec $cmd" >/dev/null
    done
  done
  python3 - "$work/e2e.json" "$work/peak.txt" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
peak = {}
for line in open(sys.argv[2]):
    name, kb = line.split()
    peak[name] = min(peak.get(name, 1 << 60), int(kb))
best = {name: runs[name]["min"] for name in runs}
print()
print("%-12s %10s %10s %12s" % ("", "best ms", "mean ms", "peak MB"))
for name in runs:
    print("%-12s %10.1f %10.1f %12.1f" % (name, best[name] * 1e3, runs[name]["mean"] * 1e3,
                                          peak[name] / 1024))
print()
print("orv / opencv      %.2f (best of %d runs)" % (best["orv"] / best["opencv"], len(runs["orv"]["times"])))
print("orv / imagemagick %.2f" % (best["orv"] / best["imagemagick"]))
photo = 6000 * 4000 * 3 / 2**20
texture = 2048 * 2048 * 3 / 2**20
for name in ("orv", "orv-whole"):
    print("%s peak %.1f MB = %.2f x (decoded photograph %.1f MB + texture %.1f MB)"
          % (name, peak[name] / 1024, peak[name] / 1024 / (photo + texture), photo, texture))
if "orv-baseline" in runs:
    print("orv / orv-baseline %.2f" % (best["orv"] / best["orv-baseline"]))
PY
}

# The comparison table: every command once a round, rounds interleaved (BENCH_ROUNDS, 11
# by default), medians of wall time and peak memory; ratios are orv / peer, below 1 faster.
table() {
  install_peers
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target orv bench_e2e_photo bench_e2e_opencv bench_e2e_vips \
    bench_fresh_memory -j4
  local work="$build/table"
  mkdir -p "$work"
  local make="$build/bench/e2e/bench_e2e_photo"
  [ -f "$work/corners-24" ] || "$make" "$work/p24.jpg" 6000 4000 >"$work/corners-24"
  # The same photograph with restart markers every row of MCUs, as many cameras write it.
  [ -f "$work/p24-rst.jpg" ] || "$make" "$work/p24-rst.jpg" 6000 4000 1 >/dev/null
  [ -f "$work/p24.png" ] || "$make" "$work/p24.png" 6000 4000 >/dev/null
  [ -f "$work/p24.tif" ] || "$make" "$work/p24.tif" 6000 4000 >/dev/null
  for size in "3000 2000 6" "4243 2828 12" "8660 5774 50" "12000 8000 96"; do
    read -r w h mp <<<"$size"
    [ -f "$work/corners-$mp" ] || "$make" "$work/p$mp.jpg" "$w" "$h" >"$work/corners-$mp"
  done
  local magick
  magick=$(command -v convert-im6.q16 || command -v convert)
  python3 - "$build" "$work" "$magick" "${BENCH_ROUNDS:-11}" "$here/bench/e2e/interleaved.py" <<'PY'
import json, os, subprocess, sys
build, work, magick, rounds, runner = sys.argv[1:6]
orv = build + "/bin/orv"
def corners(mp):
    return open("%s/corners-%s" % (work, mp)).read().split()
def size_of(mp):
    return {"6": (3000, 2000), "12": (4243, 2828), "24": (6000, 4000), "50": (8660, 5774),
            "96": (12000, 8000)}[mp]
def jobs_for(key, photo, c, peers):
    out = work + "/out-" + key
    jobs = [{"name": key + ":orv", "cmd": [orv, "texture", photo, "--corners"] + c +
             ["--size", "2048x2048", "-o", out + "-orv.jpg"]}]
    if "opencv" in peers:
        jobs.append({"name": key + ":opencv", "cmd": [build + "/bench/e2e/bench_e2e_opencv", photo,
                     out + "-cv.jpg", "2048", "2048"] + c})
    if "vips" in peers:
        jobs.append({"name": key + ":vips", "cmd": [build + "/bench/e2e/bench_e2e_vips", photo,
                     out + "-vips.jpg", "2048", "2048"] + c})
    if "magick" in peers:
        points = " ".join("%s %s" % (p, t) for p, t in
                          zip(c, ["0,0", "2047,0", "2047,2047", "0,2047"]))
        jobs.append({"name": key + ":magick", "cmd": [magick, photo, "-virtual-pixel", "black",
                     "-filter", "point", "-interpolate", "bilinear",
                     "-define", "distort:viewport=2048x2048+0+0", "-distort", "Perspective",
                     points, "+repage", "-quality", "95", out + "-im.jpg"]})
    return jobs
all3 = ("opencv", "vips", "magick")
w24, h24 = size_of("24")
whole = ["0,0", "%d,0" % (w24 - 1), "%d,%d" % (w24 - 1, h24 - 1), "0,%d" % (h24 - 1)]
jobs = (jobs_for("jpeg-wall", work + "/p24.jpg", corners("24"), all3) +
        jobs_for("jpeg-whole", work + "/p24.jpg", whole, all3) +
        jobs_for("rst-wall", work + "/p24-rst.jpg", corners("24"), ("opencv", "vips")) +
        jobs_for("rst-whole", work + "/p24-rst.jpg", whole, ("opencv", "vips")) +
        jobs_for("png", work + "/p24.png", corners("24"), all3) +
        jobs_for("tiff", work + "/p24.tif", corners("24"), all3) +
        jobs_for("jpeg-96mp", work + "/p96.jpg", corners("96"), ("opencv", "vips")))
for mp in ("6", "12", "50"):
    jobs += jobs_for("jpeg-%smp" % mp, "%s/p%s.jpg" % (work, mp), corners(mp), ())
jobs += [{"name": "info", "cmd": [orv, "info", work + "/p24.jpg"]},
         {"name": "djpeg", "cmd": ["djpeg", "-outfile", os.devnull, work + "/p24.jpg"]},
         {"name": "help", "cmd": [orv, "--help"]},
         {"name": "j1", "cmd": [orv, "texture", work + "/p24.jpg", "--corners"] + corners("24") +
          ["--size", "2048x2048", "-o", work + "/out-j1.jpg", "-j", "1"]},
         {"name": "area", "cmd": [orv, "texture", work + "/p96.jpg", "--corners"] + corners("96") +
          ["--size", "2048x2048", "--filter", "area", "-o", work + "/out-area.jpg"]}]
json.dump(jobs, open(work + "/jobs.json", "w"))
subprocess.run([sys.executable, runner, rounds, work + "/jobs.json", work + "/result.json"],
               check=True)
r = json.load(open(work + "/result.json"))
med = lambda name: r[name]["median"]
print()
print("load average at the end: %.1f %.1f %.1f on %d cores (shared machine: read with care)"
      % (os.getloadavg() + (os.cpu_count(),)))
print("medians of %s interleaved rounds; ratio orv / peer, below 1 faster" % rounds)
print("%-12s %9s %9s %9s %9s %9s %9s %9s" % ("input", "orv ms", "/opencv", "/libvips",
                                              "/magick", "orv MB", "opencv MB", "libvips MB"))
for key in ("jpeg-wall", "jpeg-whole", "rst-wall", "rst-whole", "png", "tiff", "jpeg-96mp"):
    o = med(key + ":orv")
    cells = []
    for peer in ("opencv", "vips", "magick"):
        name = key + ":" + peer
        cells.append("%9.2f" % (o / med(name)) if name in r else "%9s" % "-")
    print("%-12s %9.0f %s %9.0f %9.0f %9.0f" % (key, o * 1e3, " ".join(cells),
                                                 r[key + ":orv"]["peak_kib"] / 1024,
                                                 r[key + ":opencv"]["peak_kib"] / 1024,
                                                 r[key + ":vips"]["peak_kib"] / 1024))
print("peak memory, PNG / JPEG job %.2f, TIFF / JPEG job %.2f"
      % (r["png:orv"]["peak_kib"] / r["jpeg-wall:orv"]["peak_kib"],
         r["tiff:orv"]["peak_kib"] / r["jpeg-wall:orv"]["peak_kib"]))
print("orv info / djpeg (24 MP): %.3f (%.1f ms / %.1f ms); orv --help %.1f ms"
      % (med("info") / med("djpeg"), med("info") * 1e3, med("djpeg") * 1e3, med("help") * 1e3))
print("orv texture -j 1 / default threads: %.2f" % (med("j1") / med("jpeg-wall:orv")))
print("area filter / bilinear, 12000 x 8000: %.2f" % (med("area") / med("jpeg-96mp:orv")))
base = med("jpeg-wall:orv") / 24
per_mp = []
for mp in ("6", "12", "24", "50", "96"):
    name = "jpeg-wall:orv" if mp == "24" else "jpeg-%smp:orv" % mp
    per_mp.append("%s MP %.2f" % (mp, med(name) / float(mp) / base))
print("cost per megapixel / at 24 MP: " + "  ".join(per_mp))
PY
  # Huge pages beside small ones for a decode into fresh memory, by size: where they pay.
  echo
  "$build/bench/image/bench_fresh_memory" "${BENCH_ROUNDS:-11}" "$work/p6.jpg" "$work/p12.jpg" \
    "$work/p24.jpg" "$work/p50.jpg" "$work/p96.jpg"
}

# The two views' paint beside a plain QPainter::drawImage of the same visible part, on
# Qt's offscreen platform; the table gives the median of the interleaved repetitions and
# ours / peer.
paint() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_paint -j4
  "$build/bench/ui/bench_paint" --benchmark_repetitions="${BENCH_PAINT_REPETITIONS:-10}" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_display_aggregates_only=true --benchmark_out="$build/paint.json"
  python3 - "$build/paint.json" <<'PY'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        runs.setdefault(b["run_name"], []).append(b["real_time"])
best = {name: statistics.median(times) for name, times in runs.items()}
print()
print("%-36s %10s %10s %8s" % ("paint (median, us)", "ours", "peer", "ratio"))
for zoom, name in ((0, "fit"), (3, "50 %"), (1, "100 %"), (2, "800 %")):
    peer_photo = best["BM_Peer/zoom:%d/texture:0" % zoom]
    peer_texture = best["BM_Peer/zoom:%d/texture:1" % zoom]
    source = lambda held, fresh: best["BM_SourceView/zoom:%d/held:%d/fresh:%d" % (zoom, held, fresh)]
    preview = lambda fresh: best["BM_PreviewView/zoom:%d/fresh:%d" % (zoom, fresh)]
    for label, ours, peer in (
            ("source, outline, repaint", source(0, 0), peer_photo),
            ("source, corner held", source(1, 0), peer_photo),
            ("source, after a zoom", source(0, 1), peer_photo),
            ("source, after a scroll", source(0, 2), peer_photo),
            ("preview, repaint", preview(0), peer_texture),
            ("preview, after a zoom", preview(1), peer_texture),
            ("preview, after a scroll", preview(2), peer_texture)):
        print("%-36s %10.0f %10.0f %8.2f" % (name + " " + label, ours, peer, ours / peer))
print("pyramid of the 6000 x 4000 photograph: %.1f ms (goal: at most 0.3 of bench_dialog's "
      "BM_BareDecode)" % best["BM_PyramidBuild"])
PY
}

# The dialog's open command until the photograph is shown fitted, beside a bare libjpeg
# decode; one size change laid out and painted, beside the paint alone and the 16 ms frame;
# the smooth OK after its texture was built in idle calls, beside the smooth OK without it and
# the bilinear OK, with the longest idle call.
dialog() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_dialog bench_smooth_ahead -j4
  "$build/bench/ui/bench_smooth_ahead" "${BENCH_ROUNDS:-7}"
  "$build/bench/ui/bench_dialog" --benchmark_repetitions="${BENCH_DIALOG_REPETITIONS:-7}" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$build/dialog.json"
  python3 - "$build/dialog.json" <<'PY'
import json, sys
best = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        best[b["run_name"]] = min(best.get(b["run_name"], float("inf")), b["real_time"])
print()
print("open command, shown fitted / bare decode: %.2f (%.0f ms / %.0f ms, best; goal 1.2)"
      % (best["BM_OpenInDialog"] / best["BM_BareDecode"], best["BM_OpenInDialog"],
         best["BM_BareDecode"]))
print("size change laid out and painted: %.1f ms = %.2f of a 16 ms frame (paint alone %.1f ms)"
      % (best["BM_ResizeDialog/1"], best["BM_ResizeDialog/1"] / 16, best["BM_ResizeDialog/0"]))
print("drag step (move, source painted, low-resolution preview built and painted): %.2f ms "
      "= %.2f of a 16 ms frame" % (best["BM_DragStep"], best["BM_DragStep"] / 16))
PY
}

# The smooth build on a wall reduced 21 times beside ImageMagick's -distort Perspective.
smooth() {
  install_peers
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_smooth bench_smooth_speed -j4
  "$build/bench/geometry/bench_smooth"
  "$build/bench/geometry/bench_smooth_speed" "${BENCH_ROUNDS:-11}"
}

# A 12-megapixel HEIC and WebP opened as the dialog opens them, beside heif-convert to raw
# pixels, the bare libheif decode, dwebp and libwebp's simple decode; medians of interleaved
# repetitions, with the machine's load before and after.
phone() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_phone -j4
  local load_before
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  "$build/bench/phone/bench_phone" --benchmark_repetitions="${BENCH_PHONE_REPETITIONS:-9}" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/phone.json"
  python3 - "$build/phone.json" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)" <<'PY'
import json, sys
median = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
          if b.get("aggregate_name") == "median"}
print()
print("load average before: %s, after: %s, on %s cores" % (sys.argv[2], sys.argv[3], sys.argv[4]))
for ours, peer, what in (("BM_Heic_CImageFile", "BM_Heic_HeifConvert", "HEIC / heif-convert to raw pixels"),
                         ("BM_Heic_CImageFile", "BM_Heic_Libheif", "HEIC / bare libheif decode"),
                         ("BM_Webp_CImageFile", "BM_Webp_Dwebp", "WebP / dwebp"),
                         ("BM_Webp_CImageFile", "BM_Webp_Libwebp", "WebP / WebPDecodeRGB")):
    print("%-36s %.2f (%.0f ms / %.0f ms, medians; goal 1.1)"
          % (what, median[ours] / median[peer], median[ours], median[peer]))
PY
}

if [ "${1:-}" = phone ]; then
  phone
  exit 0
fi

if [ "${1:-}" = dialog ]; then
  dialog
  exit 0
fi

if [ "${1:-}" = paint ]; then
  paint
  exit 0
fi

if [ "${1:-}" = e2e ]; then
  end_to_end
  exit 0
fi

if [ "${1:-}" = table ]; then
  table
  exit 0
fi

if [ "${1:-}" = smooth ]; then
  smooth
  exit 0
fi

# ImageMagick is also the smooth build's peer.
install_peers
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_geometry bench_imageio bench_smooth bench_smooth_speed -j4
"$build/bench/geometry/bench_geometry" --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"
[ "${BENCH_ONLY_GEOMETRY:-0}" = 1 ] && exit 0
"$build/bench/geometry/bench_smooth"
"$build/bench/geometry/bench_smooth_speed" "${BENCH_ROUNDS:-11}"
"$build/bench/imageio/bench_imageio" --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$build/imageio.json"
python3 - "$build/imageio.json" <<'PY'
import json, sys
rows = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
print("OpenImage / bare libjpeg decode: %.2f (medians of 7)"
      % (rows["BM_OpenImage/0_median"] / rows["BM_LoadPhoto_Libjpeg/0_median"]))
upright = rows["BM_OpenImage/1_median"]
for turn in (3, 6, 8):
    print("turning upright (orientation %d) / open: %.2f (goal < 0.3)"
          % (turn, (rows["BM_OpenImage/%d_median" % turn] - upright) / upright))
PY
paint
dialog
phone
end_to_end
table

#include "cli/TexturePipeline.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/WorkerPool.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureConstraints.h"
#include "imageio/CImageFile.h"
#include "imageio/DecodeThreads.h"
#include "imageio/ExifReader.h"
#include "imageio/RowProgress.h"
#include "ui/PhotoOpen.h"
#include "ui/TextureOutput.h"

namespace {

// Texture rows built as one piece of work: small enough for the encoder to follow the
// build closely, a whole number of the sampler's 16-row tiles.
constexpr int kBandRows = 32;

// The columns of each of the `rows` rows of an image `width` wide at `part` that the bilinear
// build of the outline with these corners can read. Its samples lie inside the corners'
// convex hull; each reads the pixel it falls in and the next ones right and down, and one
// beyond the photograph's top or bottom reads that edge row. Rows and columns to spare for
// rounding.
std::vector<ColumnSpan> ColumnsOfOutline(const std::array<Point, 4>& corners,
                                         const PhotoPart& part, int width, int rows) {
  constexpr double kRowRoom = 3;
  constexpr int64_t kColumnRoom = 4;
  const double endless = std::numeric_limits<double>::infinity();
  std::vector<ColumnSpan> spans(static_cast<size_t>(std::max(rows, 0)));
  for (int k = 0; k < rows; ++k) {
    const int64_t y = int64_t{part.top} + k;
    const double low = y <= 0 ? -endless : static_cast<double>(y) - kRowRoom;
    const double high = y >= part.photoHeight - 1 ? endless : static_cast<double>(y) + kRowRoom;
    // Between two lines the hull reaches as far as the segments joining its corners do
    // (a corner with itself included).
    double least = endless;
    double most = -endless;
    for (size_t a = 0; a < corners.size(); ++a) {
      for (size_t b = a; b < corners.size(); ++b) {
        const double ax = corners[a].x, ay = corners[a].y;
        const double bx = corners[b].x, by = corners[b].y;
        double from = 0;
        double to = 1;
        if (ay == by) {
          if (ay < low || ay > high) continue;
        } else {
          double enter = (low - ay) / (by - ay);
          double leave = (high - ay) / (by - ay);
          if (enter > leave) std::swap(enter, leave);
          from = std::max(from, enter);
          to = std::min(to, leave);
          if (from > to) continue;
        }
        for (const double t : {from, to}) {
          const double x = ax + t * (bx - ax);
          least = std::min(least, x);
          most = std::max(most, x);
        }
      }
    }
    if (least > most) continue;  // no sample reads the row
    const int64_t first = static_cast<int64_t>(std::floor(least)) - kColumnRoom - part.left;
    const int64_t end = static_cast<int64_t>(std::floor(most)) + 2 + kColumnRoom - part.left;
    spans[static_cast<size_t>(k)] = {static_cast<int32_t>(std::clamp<int64_t>(first, 0, width)),
                                     static_cast<int32_t>(std::clamp<int64_t>(end, 0, width))};
  }
  return spans;
}

constexpr intptr_t kHugePage = intptr_t{2} << 20;

// The pages that the kept columns of image rows [first, last] lie in (row `r` at
// top + step * r, `pixel` bytes a pixel), in address order, joined where they meet.
void PagesOfColumns(const std::vector<ColumnSpan>& columns, intptr_t top, intptr_t step,
                    intptr_t pixel, int first, int last, intptr_t page,
                    std::vector<std::pair<intptr_t, intptr_t>>& ranges) {
  ranges.clear();
  for (int r = first; r <= last; ++r) {
    const ColumnSpan span = columns[static_cast<size_t>(r)];
    if (span.end <= span.first) continue;
    const intptr_t row = top + step * r;
    ranges.emplace_back((row + span.first * pixel) / page * page,
                        (row + span.end * pixel + page - 1) / page * page);
  }
  std::sort(ranges.begin(), ranges.end());
  size_t joined = 0;
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[joined].second)
      ranges[joined].second = std::max(ranges[joined].second, ranges[i].second);
    else
      ranges[++joined] = ranges[i];
  }
  if (!ranges.empty()) ranges.resize(joined + 1);
}

// The photograph's decode on a thread of its own, as the dialog's open does it, and how
// far it has got.
class PhotoDecode final : public DecodeProgress {
 public:
  PhotoDecode(const std::string& path, const PhotoRegion& needed, bool autoOrient,
              DecodeThreads* threads, const std::array<Point, 4>& corners)
      : corners_(corners),
        thread_([this, path, needed, autoOrient, threads] {
          Run(path, needed, autoOrient, threads);
        }),
        toucher_([this] { MapAhead(); }) {}
  ~PhotoDecode() override { End(); }
  PhotoDecode(const PhotoDecode&) = delete;
  PhotoDecode& operator=(const PhotoDecode&) = delete;

  void Started(const RasterImage& image, const PhotoPart& part) override {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = &image;
    startedPart_ = part;
    // The image's storage as it is now: the open may replace it at the end.
    if (image.Height() > 1) {
      topRow_ = reinterpret_cast<intptr_t>(image.PictureRow(0));
      rowStep_ = reinterpret_cast<intptr_t>(image.PictureRow(1)) - topRow_;
      pixelBytes_ = image.BytesPerPixel();
      rowBytes_ = static_cast<intptr_t>(image.Width()) * pixelBytes_;
      rowCount_ = image.Height();
      // Columns left unwritten take no memory only in small pages: the huge pages that hold
      // a page no kept column lies in take small ones. No row is written yet.
      if (columns_.size() == static_cast<size_t>(rowCount_)) {
        const intptr_t page = sysconf(_SC_PAGESIZE);
        const intptr_t bottom = topRow_ + rowStep_ * (rowCount_ - 1);
        const intptr_t low = std::min(topRow_, bottom) / page * page;
        const intptr_t high = (std::max(topRow_, bottom) + rowBytes_ + page - 1) / page * page;
        std::vector<std::pair<intptr_t, intptr_t>> kept;
        PagesOfColumns(columns_, topRow_, rowStep_, pixelBytes_, 0, rowCount_ - 1, page, kept);
        const intptr_t base = low / kHugePage * kHugePage;
        std::vector<bool> small(static_cast<size_t>((high - base) / kHugePage + 1), false);
        intptr_t at = low;
        kept.emplace_back(high, high);
        for (const auto& [from, to] : kept) {
          if (from > at) {
            for (intptr_t huge = (at - base) / kHugePage; huge <= (from - 1 - base) / kHugePage;
                 ++huge)
              small[static_cast<size_t>(huge)] = true;
          }
          at = std::max(at, to);
        }
        for (size_t huge = 0; huge < small.size();) {
          if (!small[huge]) {
            ++huge;
            continue;
          }
          size_t end = huge;
          while (end < small.size() && small[end]) ++end;
          const intptr_t from = std::max(low, base + static_cast<intptr_t>(huge) * kHugePage);
          const intptr_t to = std::min(high, base + static_cast<intptr_t>(end) * kHugePage);
          (void)madvise(reinterpret_cast<void*>(from), static_cast<size_t>(to - from),
                        MADV_NOHUGEPAGE);
          huge = end;
        }
      }
    }
    changed_.notify_all();
  }
  const std::vector<ColumnSpan>* ColumnsRead(const PhotoPart& part, int width,
                                             int rows) override {
    std::lock_guard<std::mutex> lock(mutex_);
    columns_ = ColumnsOfOutline(corners_, part, width, rows);
    return &columns_;
  }
  void RowsDone(int rows) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = rows;
    // Only the waiters whose rows are there are woken: a wake-up of every waiter on every
    // few rows costs the decoder more than the rows themselves on a small photograph.
    WakeWaiters();
  }

  // Waits until the reader has made the image it decodes into, or the decode has ended.
  // The image and where it lies, or null when the reader did not tell (the rows are then
  // final only at the end).
  const RasterImage* WaitForImage(PhotoPart& part) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_ != nullptr || ended_; });
    part = startedPart_;
    return started_;
  }
  // Waits until the image's first `rows` rows are final or the decode has ended; false
  // when the decode failed.
  bool WaitForRows(int rows) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (rows_ < rows && !ended_) {
      std::condition_variable mine;
      const auto need = needs_.emplace(rows, &mine);
      mine.wait(lock, [this, rows] { return rows_ >= rows || ended_; });
      needs_.erase(need);
    }
    return rows_ >= rows || opened_ == PhotoOpenResult::Opened;
  }
  // Waits for the end of the decode; whether the photograph opened.
  bool WaitForEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    return opened_ == PhotoOpenResult::Opened;
  }
  // The photograph as the open left it; valid once WaitForEnd returned.
  const OpenedPhoto& Photo() const { return photo_; }
  // Lets the decoded image go; once End returned.
  void FreeImage() { photo_.image = DibImage(); }
  // Ends the threads, waiting for the decode.
  void End() {
    if (thread_.joinable()) thread_.join();
    if (toucher_.joinable()) toucher_.join();
  }

 private:
  void Run(const std::string& path, const PhotoRegion& needed, bool autoOrient,
           DecodeThreads* threads) {
    PhotoOpenResult opened = PhotoOpenResult::FileFailed;
    try {
      // The Exif reader's diagnostics are those of the header's open, reported there.
      ExifDiagnostics unreported;
      opened = OpenPhotograph(path, needed, photo_, reason_, autoOrient, threads, this);
    } catch (...) {
      opened = PhotoOpenResult::FileFailed;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = opened;
    ended_ = true;
    changed_.notify_all();
    WakeWaiters();
  }

  // Wakes the row waiters that may go on; under mutex_.
  void WakeWaiters() {
    for (auto need = needs_.begin(); need != needs_.end() && (need->first <= rows_ || ended_);
         ++need)
      need->second->notify_one();
  }

  // Fresh memory is cleared by the system as it is first written: the image's pages are
  // mapped here, top rows first, ahead of the decoder, which then finds them ready; where
  // the reader keeps some columns only, the pages of those. Only the mapping is made; no
  // byte is written, so the decoder's rows are its own.
  void MapAhead() {
    intptr_t top = 0;
    intptr_t step = 0;
    intptr_t bytes = 0;
    intptr_t pixel = 0;
    int rows = 0;
    std::vector<ColumnSpan> columns;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return started_ != nullptr || ended_; });
      if (ended_) return;
      top = topRow_;
      step = rowStep_;
      bytes = rowBytes_;
      pixel = pixelBytes_;
      rows = rowCount_;
      if (columns_.size() == static_cast<size_t>(rows)) columns = columns_;
    }
    const intptr_t page = sysconf(_SC_PAGESIZE);
    // A few megabytes at a time, so that the first rows are ready soon.
    const int band = static_cast<int>(std::max<intptr_t>(1, (intptr_t{4} << 20) / std::max<intptr_t>(bytes, 1)));
    std::vector<std::pair<intptr_t, intptr_t>> ranges;
    for (int first = 0; first < rows; first += band) {
      const int last = std::min(rows, first + band) - 1;
      ranges.clear();
      if (columns.empty()) {
        const intptr_t a = top + step * first;
        const intptr_t b = top + step * last;
        ranges.emplace_back(std::min(a, b) / page * page, std::max(a, b) + bytes);
      } else {
        PagesOfColumns(columns, top, step, pixel, first, last, page, ranges);
      }
      for (const auto& [low, high] : ranges) {
        // Refused (an old system, a block given back): the decoder maps the pages itself.
        if (madvise(reinterpret_cast<void*>(low), static_cast<size_t>(high - low),
                    MADV_POPULATE_WRITE) != 0)
          return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (ended_) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const RasterImage* started_ = nullptr;  // under mutex_, as the three below
  PhotoPart startedPart_;
  intptr_t topRow_ = 0;  // the image's first picture row, the step to the next, its bytes
  intptr_t rowStep_ = 0;
  intptr_t rowBytes_ = 0;
  intptr_t pixelBytes_ = 0;
  int rowCount_ = 0;
  const std::array<Point, 4> corners_;   // as the user gave them
  std::vector<ColumnSpan> columns_;      // the reader's columns to keep, when it asked
  int rows_ = 0;
  std::multimap<int, std::condition_variable*> needs_;  // the rows each waiter waits for
  bool ended_ = false;
  PhotoOpenResult opened_ = PhotoOpenResult::FileFailed;
  OpenedPhoto photo_;  // the decoding thread's until the end
  std::string reason_;
  std::thread thread_;  // last but one: starts once everything above is made
  std::thread toucher_;
};

// The texture's rows as the pool builds them, band by band, for the encoder that takes
// them in order.
class BuiltRows final : public EncodeRows {
 public:
  // `final` tells, once every row is built, whether the texture may be written.
  explicit BuiltRows(std::function<bool()> final) : final_(std::move(final)) {}

  void Begin(int rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = rows;
    built_.assign(static_cast<size_t>((rows + kBandRows - 1) / kBandRows), false);
  }
  void BandBuilt(int64_t band) {
    std::lock_guard<std::mutex> lock(mutex_);
    built_[static_cast<size_t>(band)] = true;
    while (leading_ < static_cast<int64_t>(built_.size()) && built_[static_cast<size_t>(leading_)])
      ++leading_;
    changed_.notify_all();
  }
  // The writer waits no longer: the texture will not be written.
  void Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
  }

  int WaitForRows(int rows) override {
    int ready = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return abandoned_ || std::min<int64_t>(leading_ * kBandRows, rows_) >= rows;
      });
      if (abandoned_) return -1;
      ready = static_cast<int>(std::min<int64_t>(leading_ * kBandRows, rows_));
    }
    // The last rows go out only when the photograph they came from opened as it should.
    if (ready == rows_ && !final_()) return -1;
    return ready;
  }
  int RowsReady() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::min<int64_t>(leading_ * kBandRows, rows_));
  }

 private:
  std::function<bool()> final_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int rows_ = 0;
  std::vector<bool> built_;
  int64_t leading_ = 0;  // bands built from the top without a gap
  bool abandoned_ = false;
};

// The preview builds of the planning read nothing: the preview is never shown.
void SkipRows(int, const std::function<void(int, int)>&) {}

}  // namespace

bool OverlapApplies(const TextureRequest& request, int threads) {
  if (threads < 2 || request.smooth) return false;
  const ImageFormat format = CImageFile().FormatFromExtension(request.photo);
  return format == FormatJpeg || format == FormatPng || format == FormatTiff;
}

bool MakeTextureOverlapped(const TextureRequest& request, WorkerPool& pool, CliResult& result) {
  const bool autoOrient = request.photoOptions.autoOrient;
  // A JPEG coded in restart intervals is decoded in bands on the pool, meanwhile idle; its
  // rows are then final only at the end.
  DecodeThreads decodeThreads = ThreadsOver(pool);
  PhotoDecode decode(request.photo, TextureReadRegion(request), autoOrient, &decodeThreads,
                     {request.corners[0], request.corners[1], request.corners[2],
                      request.corners[3]});

  // The outline, the size and the guess from the photograph's header, meanwhile; their
  // messages are kept until it is known that this run is the one that reports.
  CliDialog run;
  const RowSplitter skip = SkipRows;
  run.Dialog().SetRowSplitter(&skip);
  bool limited = false;
  std::vector<std::string> openNotes;
  std::vector<std::string> planNotes;
  {
    CliMessageCapture opening;
    if (run.OpenPhotoFacts(request.photo, request.photoOptions) >= 0) return false;
    openNotes = opening.notes;
  }
  {
    CliMessageCapture planning;
    if (PlanTexture(run, request, limited) >= 0) return false;
    planNotes = planning.notes;
  }
  const CTextureDlg& dialog = run.Dialog();
  int width = 0;
  int height = 0;
  ReadSizeText(dialog.Fields().widthText, width);
  ReadSizeText(dialog.Fields().heightText, height);
  const std::vector<Point> corners = dialog.Outline().orderedCorners;
  ImageFormat format = FormatJpeg;
  int writerQuality = request.quality;
  if (!WriterForExtension(request.extension, request.quality, format, writerQuality)) return false;

  // The rows of the image the reader decodes into are the photograph's final ones where the
  // open neither turns nor converts it afterwards.
  PhotoPart part;
  const RasterImage* source = decode.WaitForImage(part);
  const bool turned = autoOrient && dialog.Camera().orientation != 1;
  if (source != nullptr && (turned || source->Format() != Bgr || source->Depth() != Depth8u))
    source = nullptr;
  if (source == nullptr) {
    if (!decode.WaitForEnd()) return false;
    source = &decode.Photo().image;
    part = decode.Photo().part;
  }
  const int sourceRows = source->Height();
  // The photograph opened as the header said, into the image the build read.
  const auto opened = [&] {
    if (!decode.WaitForEnd()) return false;
    const OpenedPhoto& photo = decode.Photo();
    return &photo.image == source && photo.image.Format() == Bgr &&
           photo.image.Height() == sourceRows && photo.part.left == part.left &&
           photo.part.top == part.top && photo.part.photoWidth == dialog.SourceWidth() &&
           photo.part.photoHeight == dialog.SourceHeight() && part.photoWidth == dialog.SourceWidth() &&
           part.photoHeight == dialog.SourceHeight();
  };

  std::vector<int64_t> below;
  const bool reachKnown = FinalBuildRowReach(corners, width, height, below);
  // Photograph rows band `band` of the texture reads, counted in the image from its top.
  const auto rowsFor = [&](int begin, int end) {
    if (!reachKnown) return sourceRows;
    int64_t lowest = 0;
    for (int i = begin; i < end; ++i) lowest = std::max(lowest, below[static_cast<size_t>(i)]);
    return static_cast<int>(std::clamp<int64_t>(lowest - part.top, 0, sourceRows));
  };

  DibImage texture;
  // Whether the texture may be written, settled once the build has ended.
  std::promise<bool> writable;
  std::shared_future<bool> writableOnceBuilt = writable.get_future().share();
  BuiltRows built([&writableOnceBuilt] { return writableOnceBuilt.get(); });
  bool encoding = false;
  bool saved = false;
  std::string saveReason;
  std::thread encoder;
  const RowSplitter overlap = [&](int rows, const std::function<void(int, int)>& work) {
    built.Begin(rows);
    if (format == FormatJpeg && !encoding) {
      // The texture exists now: the encoder takes its rows as the bands are built.
      encoding = true;
      encoder = std::thread([&] {
        CImageFile file;
        file.SetEncodeRows(&built);
        file.SetSaveSplitter(&decodeThreads.parallelFor);
        saved = file.Save(request.output, texture, format, writerQuality, 0);
        saveReason = file.FailureReason();
      });
    }
    // Bands go to the pool only once the photograph rows they read are decoded, those that
    // read the fewest first: a pool thread waiting for rows would be one the encoder could
    // not use.
    const int bands = (rows + kBandRows - 1) / kBandRows;
    std::vector<std::pair<int, int>> order;  // rows a band reads, the band
    order.reserve(static_cast<size_t>(bands));
    for (int band = 0; band < bands; ++band) {
      const int begin = band * kBandRows;
      order.emplace_back(rowsFor(begin, std::min(rows, begin + kBandRows)), band);
    }
    std::sort(order.begin(), order.end());
    try {
      for (const auto& [reads, band] : order) {
        // A failed decode leaves the texture unbuilt; it is never written.
        const bool decoded = decode.WaitForRows(reads);
        pool.Submit([&work, &built, rows, band = band, decoded] {
          const int begin = band * kBandRows;
          if (decoded) work(begin, std::min(rows, begin + kBandRows));
          built.BandBuilt(band);
        });
      }
    } catch (...) {
      // The bands already given out read `work` and the photograph: they end before either
      // goes.
      try {
        pool.Wait();
      } catch (...) {
      }
      throw;
    }
    pool.Wait();
  };
  bool made = false;
  try {
    made = BuildFinalTexture(*source, corners, width, height, texture, &part, &overlap);
  } catch (...) {
    made = false;
  }
  const bool whole = made && opened();
  // The photograph's rows are read no more: the encoder's last bands take their memory.
  decode.End();
  decode.FreeImage();
  writable.set_value(whole);
  if (!made) built.Abandon();
  if (encoder.joinable()) encoder.join();
  if (!whole) return false;
  if (!encoding) {
    // The other writers take the texture whole, red-green-blue as the dialog's OK gives it
    // to them (BMP's as it is).
    if (format != FormatBmp && !texture.ConvertFormat(Rgb)) return false;
    CImageFile file;
    saved = file.Save(request.output, texture, format, writerQuality, 0);
  }
  if (!saved) return false;

  // The notes in the order of the stages one after the other.
  for (const std::string& note : openNotes) std::fprintf(stderr, "%s\n", note.c_str());
  if (request.photoOptions.verbose && !decodeThreads.oneThreadReason.empty())
    ReportNote(request.photo, "decoded on one thread: " + decodeThreads.oneThreadReason);
  for (const std::string& note : planNotes) std::fprintf(stderr, "%s\n", note.c_str());
  AddTextureFields(run, request, limited, result);
  return true;
}

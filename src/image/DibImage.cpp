/*
 * Holds an 8-bit picture in one zeroed block of padded rows, with a table of pointers to the
 * stored rows, and draws from that block onto device contexts. The block pointer, its byte count
 * and the stride describe one allocation and have to change together, because freeing needs the
 * count and the row table needs the stride. Most drawing calls reduce to Draw, which describes the
 * pixels through SourceBlock, so row order is dealt with there and callers use picture
 * coordinates.
 */
#include "image/DibImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/DibPainter.h"
#include "image/PixelStorage.h"

// The row is sized without padding first, then rounded up to a multiple of 4. An Rgb row of 5
// pixels takes 15 bytes, and (15 + 3) with the low two bits cleared gives 16; a Gray row of 5
// gives 8.
int DibRowBytes(int width, PixelFormat format) {
  const int channels = format == Gray ? 1 : (format == Rgb || format == Bgr) ? 3 : 0;
  if (channels == 0 || width <= 0) return 0;
  const int64_t bytes = ImageByteCount(width, 1, channels);
  if (bytes < 0) return 0;
  return static_cast<int>((bytes + 3) & ~int64_t{3});
}

DibImage::DibImage() {
  ResetStorage();
  (void)Create(1, 1, Rgb, Depth8u, BottomUp);
}

// An invalid source yields the default 1 x 1 image, not another invalid one.
DibImage::DibImage(const DibImage& other) : RasterImage() {
  ResetStorage();
  if (other.IsValid()) {
    CopyFrom(other);
  } else {
    (void)Create(1, 1, Rgb, Depth8u, BottomUp);
  }
}

// Written out because a generated assignment would copy bits_ itself, leaving two images to free
// one block.
DibImage& DibImage::operator=(const DibImage& other) {
  RasterImage::operator=(other);
  return *this;
}

// The fields start empty, so the Release inside the move assignment has no block to free.
DibImage::DibImage(DibImage&& other) noexcept : RasterImage() {
  ResetStorage();
  *this = std::move(other);
}

DibImage& DibImage::operator=(DibImage&& other) noexcept {
  // A self-move would otherwise release the very block it is about to take.
  if (&other == this) return *this;
  Release();
  TakeLayout(other);
  bits_ = other.bits_;
  bitsBytes_ = other.bitsBytes_;
  stride_ = other.stride_;
  // The source must forget the block, or its destructor would free it a second time. The block
  // keeps its address, so pointers into it stay right.
  other.ResetStorage();
  return *this;
}

// The block has to be freed here: once this destructor ends, a virtual call from the base no
// longer reaches this class's Release.
DibImage::~DibImage() { Release(); }

int64_t DibImage::MemoryFootprint() const {
  return static_cast<int64_t>(sizeof(DibImage)) +
         static_cast<int64_t>(sizeof(uint8_t*)) * Height() + DataSize();
}

int64_t DibImage::DataSize() const {
  return static_cast<int64_t>(DibRowBytes(Width(), Format())) * Height();
}

// Overwrites bits_ without freeing it, so an earlier block must be released before the call. Each
// failure returns false with no block held.
bool DibImage::Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                        RowOrder order) {
  if (width < 1 || height < 1) return false;
  if (format != Gray && format != Rgb && format != Bgr) return false;
  if (order != TopDown && order != BottomUp) return false;
  if (depth != Depth8u) return false;
  const int stride = DibRowBytes(width, format);
  // The row fitting is not enough; stride times height must be representable too before it is used
  // as a size.
  if (stride <= 0 || ImageByteCount(stride, height, 1) < 0) return false;
  // Row padding belongs to no pixel and nobody writes it; it reads zero, as a fresh bitmap
  // section's does, because the block comes zeroed. Nothing is written here, so a row
  // takes memory only once its writer fills it.
  bitsBytes_ = static_cast<size_t>(stride) * height;
  bits_ = AllocateZeroedPixelStorage(bitsBytes_);
  if (bits_ == nullptr) {
    bitsBytes_ = 0;
    return false;
  }
  // The layout must be stored before BuildRowTable, which reads the width, format and height back
  // from it.
  StoreLayout(width, height, format, depth, order);
  if (!BuildRowTable()) {
    Release();
    return false;
  }
  return true;
}

void DibImage::Release() {
  // The free takes the size as well as the pointer. Both are cleared afterwards, so a repeated
  // Release has no block left to free.
  FreeZeroedPixelStorage(bits_, bitsBytes_);
  bits_ = nullptr;
  bitsBytes_ = 0;
  stride_ = 0;
  FreeRowTable();
  SetValid(false);
}

// Entry i points to stored row i, not picture row i. The table must be rebuilt whenever bits_
// changes, as ReorderRows does.
bool DibImage::BuildRowTable() {
  stride_ = DibRowBytes(Width(), Format());
  if (!AllocateRowTable()) return false;
  uint8_t** rows = MutableRows();
  for (int i = 0; i < Height(); ++i) rows[i] = bits_ + static_cast<size_t>(i) * stride_;
  return true;
}

// Reverses the stored rows into a new block, so the picture stays the same while its order
// changes: stored rows 0, 1, 2 become 2, 1, 0. Whole strides are copied, padding included.
void DibImage::ReorderRows(RowOrder order) {
  if (order == Order() || (order != TopDown && order != BottomUp)) return;
  const size_t stride = static_cast<size_t>(stride_);
  const size_t bytes = stride * Height();
  uint8_t* fresh = AllocateZeroedPixelStorage(bytes);
  if (fresh == nullptr) return;  // keeps the old storage
  uint8_t* const* rows = Rows();
  for (int i = Height() - 1, k = 0; i >= 0; --i, ++k) {
    std::memcpy(fresh + k * stride, rows[i], stride);
  }
  // The old block can go only now, since the row table read by the loop points into it.
  FreeZeroedPixelStorage(bits_, bitsBytes_);
  bits_ = fresh;
  bitsBytes_ = bytes;
  if (!BuildRowTable()) {
    Release();
    return;
  }
  // Set last, so a reorder that fails for lack of memory leaves the order field matching the rows.
  SetOrderField(order);
}

// Only forgets the block; freeing it is the work of Release. Calling this on an image that still
// owns its block would leak it.
void DibImage::ResetStorage() {
  bits_ = nullptr;
  bitsBytes_ = 0;
  stride_ = 0;
}

platform::PixelBlock DibImage::Block() {
  platform::PixelBlock block = SourceBlock();
  if (block.top != nullptr) block.top = PictureRow(0);
  return block;
}

platform::PixelBlock DibImage::SourceBlock() const {
  platform::PixelBlock block;
  if (!IsValid() || bits_ == nullptr) return block;
  // The block type has one pointer for both uses; a source block is never written through.
  block.top = const_cast<uint8_t*>(PictureRow(0));
  // A negative stride walks a bottom-up block from its end. With 3 rows of 16 bytes, the top
  // picture row is stored at offset 32 and the next ones at 16 and 0.
  block.stride = Order() == TopDown ? stride_ : -static_cast<ptrdiff_t>(stride_);
  block.width = Width();
  block.height = Height();
  block.kind = Format() == Gray ? platform::PixelKind::Gray8 : platform::PixelKind::Bgr24;
  return block;
}

std::unique_ptr<platform::DeviceContext> DibImage::OpenDC() {
  return platform::OpenMemoryDC(Block());
}

std::unique_ptr<ImagePainter> DibImage::CreatePainter() {
  return std::make_unique<DibPainter>(this);
}

void DibImage::Draw(platform::DeviceContext& dc, int xd, int yd, int wd, int hd, int xs, int ys,
                    int ws, int hs) const {
  if (!IsValid() || bits_ == nullptr) return;
  // Sizes become right and bottom edges that lie outside the rectangle: xd 10 with wd 20 covers
  // columns 10 to 29.
  dc.StretchCopy({xd, yd, xd + wd, yd + hd}, SourceBlock(), {xs, ys, xs + ws, ys + hs});
}

void DibImage::DrawWhole(platform::DeviceContext& dc) const {
  Draw(dc, 0, 0, Width(), Height(), 0, 0, Width(), Height());
}

void DibImage::DrawAt(platform::DeviceContext& dc, int x, int y) const {
  Draw(dc, x, y, Width(), Height(), 0, 0, Width(), Height());
}

void DibImage::DrawStretched(platform::DeviceContext& dc, int x, int y, int wd, int hd) const {
  Draw(dc, x, y, wd, hd, 0, 0, Width(), Height());
}

// Only the source is limited; wd and hd stay as given, so a cut source is stretched over the whole
// target. For a width of 100, x0 = -5 and x1 = 120 become 0 and 99, and the + 1 for inclusive
// corners gives 100 columns.
void DibImage::DrawClipped(platform::DeviceContext& dc, int xd, int yd, int x0, int y0, int x1,
                           int y1, int wd, int hd) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  if (x1 >= Width()) x1 = Width() - 1;
  if (y1 >= Height()) y1 = Height() - 1;
  Draw(dc, xd, yd, wd, hd, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void DibImage::BlitTo(platform::DeviceContext& dc, int x, int y, int cx, int cy, int xs,
                      int ys) const {
  // Must precede the clamps, which need an upper bound of at least 0.
  if (!IsValid() || bits_ == nullptr) return;
  xs = std::clamp(xs, 0, Width() - 1);
  ys = std::clamp(ys, 0, Height() - 1);
  dc.Copy(x, y, cx, cy, SourceBlock(), xs, ys);
}

bool DibImage::StretchCopyTo(int width, int height, DibImage& destination) const {
  // Creating the destination replaces its pixels, so the image cannot be its own destination.
  // After that Create, a false result means the destination has already lost its old picture.
  if (!IsValid() || &destination == this) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!destination.Create(width, height, Format(), Depth(), Order())) return false;
  std::unique_ptr<platform::DeviceContext> dc = destination.OpenDC();
  if (dc == nullptr) return false;
  DrawStretched(*dc, 0, 0, width, height);
  return true;
}

bool DibImage::ScaledCopyTo(double factor, DibImage& destination) const {
  // Truncation toward zero; sizes beyond the int range cannot be made anyway.
  const double w = std::trunc(Width() * factor);
  const double h = std::trunc(Height() * factor);
  // Written as negated comparisons so that NaN is refused too. A width of 101 times 0.5 gives 50;
  // zero or negative results pass as 0, which StretchCopyTo raises to 1.
  if (!(w < 2147483647.0) || !(h < 2147483647.0)) return false;
  return StretchCopyTo(static_cast<int>(std::max(w, 0.0)), static_cast<int>(std::max(h, 0.0)),
                       destination);
}

// The image is re-created before the read, so a failed read does not bring the old picture back.
bool DibImage::GrabFromDC(platform::DeviceContext& dc, int width, int height) {
  if (!Create(width, height, Bgr, Depth8u, TopDown)) return false;
  return dc.ReadPixels(0, 0, Block()) && IsValid();
}

void DibImage::DrawRasterToDC(const RasterImage& image, platform::DeviceContext& dc, int xd,
                              int yd, int wd, int hd) {
  if (!image.IsValid() || image.Depth() != Depth8u) return;
  const PixelFormat format = image.Format();
  if (format != Gray && format != Rgb && format != Bgr) return;
  // A top-down copy in picture order, rows padded as a display bitmap's.
  const int stride = DibRowBytes(image.Width(), format);
  if (stride <= 0 || ImageByteCount(stride, image.Height(), 1) < 0) return;
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(stride) * image.Height());
  } catch (const std::bad_alloc&) {
    return;
  }
  // Pixel bytes only, without padding: the source's rows may be padded differently. The copy's own
  // padding stays zero from the resize.
  const size_t rowBytes = static_cast<size_t>(image.Width()) * ChannelCount(format);
  for (int y = 0; y < image.Height(); ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * stride, image.PictureRow(y), rowBytes);
  }
  platform::PixelBlock block;
  block.top = pixels.data();
  block.stride = stride;
  block.width = image.Width();
  block.height = image.Height();
  block.kind = format == Gray ? platform::PixelKind::Gray8 : platform::PixelKind::Bgr24;
  dc.StretchCopy({xd, yd, xd + wd, yd + hd}, block, {0, 0, image.Width(), image.Height()});
}

#include <immintrin.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imageio/CImageFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/ExifReader.h"
#include "imageio/FailureReason.h"
#include "imageio/HeifCodec.h"
#include "imageio/ImageFormats.h"
#include "imageio/WholeFile.h"
#include "platform/SharedLibrary.h"

namespace {

// libheif refuses every item (tiles, thumbnails and auxiliary images too) with a side of
// this or more; no HEVC or AV1 picture is wider. The primary image's area is held to the
// pixel cap below, before anything is decoded.
constexpr int kMaxSide = 65536;

// A decoder's picture is its image's size padded to whole coding blocks (64 for HEVC and
// AV1), above the side limit's strict bound.
constexpr int64_t kCodingBlockMargin = 65;

// An Exif item is a 4-byte offset and the TIFF structure; a real one is a few dozen KB.
constexpr size_t kMaxExifBytes = size_t{1} << 20;

// The libheif functions this reader calls, looked up when the first HEIF file is read: a
// process that reads none never loads libheif and the codecs it links.
#define ORV_HEIF_FUNCTIONS(X)                    \
  X(context_alloc)                               \
  X(context_free)                                \
  X(context_get_primary_image_handle)            \
  X(context_read_from_memory_without_copy)       \
  X(context_set_max_decoding_threads)            \
  X(context_set_maximum_image_size_limit)        \
  X(decode_image)                                \
  X(decoder_descriptor_get_id_name)              \
  X(decoding_options_alloc)                      \
  X(decoding_options_free)                       \
  X(get_decoder_descriptors)                     \
  X(get_version)                                 \
  X(have_decoder_for_format)                     \
  X(image_get_bits_per_pixel)                    \
  X(image_get_height)                            \
  X(image_get_plane_readonly)                    \
  X(image_get_width)                             \
  X(image_handle_get_height)                     \
  X(image_handle_get_ispe_height)                \
  X(image_handle_get_ispe_width)                 \
  X(image_handle_get_list_of_metadata_block_IDs) \
  X(image_handle_get_metadata)                   \
  X(image_handle_get_metadata_size)              \
  X(image_handle_get_width)                      \
  X(image_handle_has_alpha_channel)              \
  X(image_handle_release)                        \
  X(image_release)

struct Libheif {
  // libde265, which libheif loads for HEVC, fills tables of its own when it is loaded and
  // never frees them: unloaded with the module that brought it, it would lose them at every
  // unload (a leak checker in the host's process reports each). Once loaded, libheif and the
  // codecs it links stay in the process.
  platform::SharedLibrary library{ORV_LIBHEIF_SONAME, platform::SharedLibrary::KeptInProcess};
#define ORV_HEIF_POINTER(name) decltype(&::heif_##name) name = nullptr;
  ORV_HEIF_FUNCTIONS(ORV_HEIF_POINTER)
#undef ORV_HEIF_POINTER
  bool loaded = false;
  std::string failure;  // why it is not loaded

  Libheif() {
    loaded = library.IsLoaded();
#define ORV_HEIF_RESOLVE(name) loaded = loaded && library.Resolve("heif_" #name, name);
    ORV_HEIF_FUNCTIONS(ORV_HEIF_RESOLVE)
#undef ORV_HEIF_RESOLVE
    if (!loaded) {
      failure = LibraryMissing("HEIF", ORV_LIBHEIF_SONAME, library.Error());
    }
  }
};

const Libheif& Heif() {
  static const Libheif heif;
  return heif;
}

struct ContextDeleter {
  void operator()(heif_context* context) const { Heif().context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { Heif().image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* picture) const { Heif().image_release(picture); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { Heif().decoding_options_free(options); }
};

uint32_t BigEndian32(const uint8_t* p) {
  const uint32_t a = p[0];
  const uint32_t b = p[1];
  const uint32_t c = p[2];
  const uint32_t d = p[3];
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// The file type box: its major brand and the compatible ones. Empty when the file does not
// start with one.
std::vector<std::string> Brands(const std::vector<uint8_t>& data) {
  std::vector<std::string> brands;
  if (data.size() < 16 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) return brands;
  const uint64_t size = std::min<uint64_t>(BigEndian32(data.data()), data.size());
  brands.emplace_back(reinterpret_cast<const char*>(data.data()) + 8, 4);
  // Major brand, minor version, then four bytes a compatible brand.
  for (uint64_t at = 16; at + 4 <= size && brands.size() < 32; at += 4) {
    brands.emplace_back(reinterpret_cast<const char*>(data.data()) + at, 4);
  }
  return brands;
}

// A box of data[begin, end): its type and where its payload lies. False when the header
// does not fit or the box claims more than the range holds.
struct Box {
  std::string type;
  uint64_t payload;
  uint64_t end;
};

bool ReadBox(const std::vector<uint8_t>& data, uint64_t at, uint64_t end, Box& box) {
  if (at + 8 > end) return false;
  uint64_t size = BigEndian32(data.data() + at);
  box.type.assign(reinterpret_cast<const char*>(data.data()) + at + 4, 4);
  box.payload = at + 8;
  if (size == 1) {
    if (at + 16 > end) return false;
    size = uint64_t{BigEndian32(data.data() + at + 8)} << 32 | BigEndian32(data.data() + at + 12);
    box.payload = at + 16;
  } else if (size == 0) {
    size = end - at;
  }
  if (size < box.payload - at || size > end - at) return false;
  box.end = at + size;
  return true;
}

// The first box of a type among the boxes of data[at, end); false when there is none.
bool FindChild(const std::vector<uint8_t>& data, uint64_t at, uint64_t end, const char* type,
               Box& found) {
  for (Box box; ReadBox(data, at, end, box); at = box.end) {
    if (box.type == type) {
      found = box;
      return true;
    }
  }
  return false;
}

// The big-endian unsigned number of `bytes` (0, 1, 2, 4 or 8) at data[at]; false when it
// does not lie before `end`.
bool ReadNumber(const std::vector<uint8_t>& data, uint64_t& at, uint64_t end, unsigned bytes,
                uint64_t& value) {
  if (at > end || end - at < bytes) return false;
  value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | data[at + i];
  at += bytes;
  return true;
}

// An item entry's ID and type (versions 2 and 3: version and flags, an item ID of 2 or 4
// bytes, 2 bytes of protection index, then the type); false for other boxes and versions.
bool ReadItemEntry(const std::vector<uint8_t>& data, const Box& entry, uint64_t& id,
                   std::string& type) {
  if (entry.type != "infe" || entry.payload >= entry.end) return false;
  const unsigned version = data[entry.payload];
  uint64_t at = entry.payload + 4;
  if (version < 2 || !ReadNumber(data, at, entry.end, version == 3 ? 4 : 2, id))
    return false;
  at += 2;
  if (at > entry.end || entry.end - at < 4) return false;
  type.assign(reinterpret_cast<const char*>(data.data()) + at, 4);
  return true;
}

bool IsOverlayEntry(const std::vector<uint8_t>& data, const Box& entry) {
  uint64_t id = 0;
  std::string type;
  return ReadItemEntry(data, entry, id, type) && type == "iovl";
}

// Whether an item of the file is an overlay: a canvas of any size declared in the item's own
// data, which libheif 1.15 allocates unchecked (a few bytes can ask for gigabytes, and some
// make it abort). Photographs are never overlays.
bool HasOverlayItem(const std::vector<uint8_t>& data) {
  Box meta;
  Box items;
  if (!FindChild(data, 0, data.size(), "meta", meta) || meta.payload + 4 > meta.end ||
      !FindChild(data, meta.payload + 4, meta.end, "iinf", items) ||
      items.payload + 4 > items.end) {
    return false;
  }
  // Version and flags, then a count of 2 bytes (version 0) or 4, then the entries.
  uint64_t at = items.payload + 4 + (data[items.payload] == 0 ? 2 : 4);
  for (Box entry; ReadBox(data, at, items.end, entry); at = entry.end) {
    if (IsOverlayEntry(data, entry)) return true;
  }
  return false;
}

// The canvas a grid declares in its item's data (version, flags, rows and columns less one,
// then the output sides in 2 bytes, or 4 where flag 1 is set); false when it is no grid.
bool GridCanvas(const std::vector<uint8_t>& data, uint64_t at, uint64_t end, uint64_t& width,
                uint64_t& height) {
  uint64_t flags = 0;
  uint64_t skipped = 0;
  if (!ReadNumber(data, at, end, 1, skipped) || !ReadNumber(data, at, end, 1, flags) ||
      !ReadNumber(data, at, end, 2, skipped))
    return false;
  const unsigned side = (flags & 1) != 0 ? 4 : 2;
  return ReadNumber(data, at, end, side, width) && ReadNumber(data, at, end, side, height);
}

// Where the data of item `id` starts, from the item location box: its first extent, in the
// file (construction method 0) or in the item data box (1); false when it is not there.
bool ItemDataStart(const std::vector<uint8_t>& data, const Box& meta, uint64_t id,
                   uint64_t& start, uint64_t& end) {
  Box locations;
  if (!FindChild(data, meta.payload + 4, meta.end, "iloc", locations)) return false;
  uint64_t at = locations.payload;
  uint64_t version = 0, skipped = 0, sizes = 0, more = 0, count = 0;
  if (!ReadNumber(data, at, locations.end, 1, version) ||
      !ReadNumber(data, at, locations.end, 3, skipped) ||
      !ReadNumber(data, at, locations.end, 1, sizes) ||
      !ReadNumber(data, at, locations.end, 1, more) ||
      !ReadNumber(data, at, locations.end, version < 2 ? 2 : 4, count) || version > 2)
    return false;
  const unsigned offsetSize = static_cast<unsigned>(sizes >> 4), lengthSize = sizes & 15;
  const unsigned baseSize = static_cast<unsigned>(more >> 4);
  const unsigned indexSize = version == 0 ? 0 : more & 15;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t item = 0, method = 0, base = 0, extents = 0, index = 0, offset = 0, length = 0;
    if (!ReadNumber(data, at, locations.end, version < 2 ? 2 : 4, item) ||
        (version > 0 && !ReadNumber(data, at, locations.end, 2, method)) ||
        !ReadNumber(data, at, locations.end, 2, skipped) ||
        !ReadNumber(data, at, locations.end, baseSize, base) ||
        !ReadNumber(data, at, locations.end, 2, extents))
      return false;
    for (uint64_t e = 0; e < extents; ++e) {
      uint64_t extentOffset = 0, extentLength = 0;
      if (!ReadNumber(data, at, locations.end, indexSize, index) ||
          !ReadNumber(data, at, locations.end, offsetSize, extentOffset) ||
          !ReadNumber(data, at, locations.end, lengthSize, extentLength))
        return false;
      if (e == 0) {
        offset = extentOffset;
        length = extentLength;
      }
    }
    if (item != id || extents == 0) continue;
    uint64_t origin = 0, limit = data.size();
    if ((method & 15) == 1) {
      Box stored;
      if (!FindChild(data, meta.payload + 4, meta.end, "idat", stored)) return false;
      origin = stored.payload;
      limit = stored.end;
    } else if ((method & 15) != 0) {
      return false;
    }
    if (base > limit - origin || offset > limit - origin - base) return false;
    start = origin + base + offset;
    end = length == 0 ? limit : std::min(limit, start + std::min(length, limit - start));
    return true;
  }
  return false;
}

// The canvas of the primary item where it is a grid: a size of its own in the item's data,
// which libheif 1.15 holds only to its limit on each side. False when the primary item is
// no grid or cannot be found.
bool PrimaryGridCanvas(const std::vector<uint8_t>& data, uint64_t& width, uint64_t& height) {
  Box meta, primary, items;
  if (!FindChild(data, 0, data.size(), "meta", meta) || meta.payload + 4 > meta.end ||
      !FindChild(data, meta.payload + 4, meta.end, "pitm", primary) ||
      !FindChild(data, meta.payload + 4, meta.end, "iinf", items) ||
      items.payload + 4 > items.end)
    return false;
  // Version and flags, then the item ID in 2 bytes (version 0) or 4.
  uint64_t at = primary.payload, version = 0, id = 0;
  if (!ReadNumber(data, at, primary.end, 4, version) ||
      !ReadNumber(data, at, primary.end, (version >> 24) == 0 ? 2 : 4, id))
    return false;
  // The primary's entry must say it is a grid.
  bool grid = false;
  at = items.payload + 4 + (data[items.payload] == 0 ? 2 : 4);
  for (Box entry; !grid && ReadBox(data, at, items.end, entry); at = entry.end) {
    uint64_t item = 0;
    std::string type;
    grid = ReadItemEntry(data, entry, item, type) && item == id && type == "grid";
  }
  uint64_t start = 0, end = 0;
  return grid && ItemDataStart(data, meta, id, start, end) &&
         GridCanvas(data, start, end, width, height);
}

bool HasBrand(const std::vector<std::string>& brands, const char* brand) {
  for (const std::string& b : brands) {
    if (b == brand) return true;
  }
  return false;
}

struct Codec {
  heif_compression_format format;
  const char* name;
  const char* brands[3];
};

// Which coding the brands announce, in the order a file is tried.
constexpr Codec kCodecs[] = {
    {heif_compression_HEVC, "HEVC", {"heic", "heix", "hevc"}},
    {heif_compression_AV1, "AV1", {"avif", "avis", nullptr}},
    {heif_compression_VVC, "VVC", {"vvic", "vvis", nullptr}},
    {heif_compression_EVC, "EVC", {"evbi", "evbs", nullptr}},
    {heif_compression_JPEG2000, "JPEG 2000", {"j2ki", "j2is", nullptr}},
};

const Codec* AnnouncedCodec(const std::vector<std::string>& brands) {
  for (const Codec& codec : kCodecs) {
    for (const char* brand : codec.brands) {
      if (brand != nullptr && HasBrand(brands, brand)) return &codec;
    }
  }
  return nullptr;
}

std::string LibraryName() { return std::string("libheif ") + Heif().get_version(); }

// "HEVC and AV1": the codings this libheif has a decoder for.
std::string Decoders() {
  std::vector<std::string> names;
  for (const Codec& codec : kCodecs) {
    if (Heif().have_decoder_for_format(codec.format)) names.emplace_back(codec.name);
  }
  if (names.empty()) return "none";
  std::string text = names.front();
  for (size_t i = 1; i < names.size(); ++i)
    text += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

std::string MissingDecoder(const char* codec) {
  return std::string("HEIF image coded with ") + codec + ", which this " + LibraryName() +
         " cannot decode (it has decoders for " + Decoders() + ")";
}

// The brands this libheif reads files of; a file with none of them is refused by its brand.
constexpr const char* kReadableBrands[] = {"mif1", "mif2", "msf1", "miaf", "heic", "heix",
                                           "heim", "heis", "hevc", "hevx", "avif", "avis"};

bool HasReadableBrand(const std::vector<std::string>& brands) {
  for (const char* brand : kReadableBrands) {
    if (HasBrand(brands, brand)) return true;
  }
  return false;
}

// The reason for a library error: a coding or brand the library does not read is named.
std::string LibraryReason(const heif_error& error, const std::vector<std::string>& brands) {
  if (error.code == heif_error_Unsupported_feature &&
      error.subcode == heif_suberror_Unsupported_codec) {
    const Codec* codec = AnnouncedCodec(brands);
    return MissingDecoder(codec != nullptr ? codec->name : "an unknown coding");
  }
  if (!HasReadableBrand(brands)) {
    std::string text = "unsupported HEIF brand '" + brands.front() + "'";
    if (brands.size() > 1) {
      std::vector<std::string> rest(brands.begin() + 1, brands.end());
      text += " (compatible: " + ChoiceList(rest) + ")";
    }
    return text + ", which this " + LibraryName() + " does not read";
  }
  std::string message = error.message;
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
    message.pop_back();
  if (error.subcode == heif_suberror_End_of_data) return "HEIF file ends early (" + message + ")";
  if (error.subcode == heif_suberror_Security_limit_exceeded) {
    return "HEIF file too short for the pictures it declares (" + message + ")";
  }
  return "HEIF: " + message;
}

// AV1 goes to libaom where this libheif has it: it decodes on the calling thread, while
// dav1d, libheif's first choice, starts a thread for each core. Null: libheif's choice.
const char* Av1DecoderOnThisThread() {
  const heif_decoder_descriptor* decoders[8];
  const int count = Heif().get_decoder_descriptors(heif_compression_AV1, decoders, 8);
  for (int i = 0; i < count; ++i) {
    const char* id = Heif().decoder_descriptor_get_id_name(decoders[i]);
    if (id != nullptr && std::strcmp(id, "aom") == 0) return "aom";
  }
  return nullptr;
}

// The first Exif item of the image, as a JPEG APP1 payload; empty when there is none or it
// is malformed. The picture is fine without it.
std::vector<uint8_t> ExifBlock(const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (Heif().image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return {};
  const size_t size = Heif().image_handle_get_metadata_size(handle, id);
  if (size < 4 || size > kMaxExifBytes) return {};
  std::vector<uint8_t> item;
  try {
    item.resize(size);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (Heif().image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok) return {};
  // The offset counts from the end of its own four bytes to the TIFF header.
  const uint64_t start = uint64_t{4} + BigEndian32(item.data());
  if (start >= size) return {};
  return ExifPayload(item.data() + start, size - static_cast<size_t>(start));
}

// Red and blue of a row of 3-byte pixels exchanged. Five pixels at a time: each 16-byte
// store's last byte is rewritten by the next store or by the pixels left over.
__attribute__((target("ssse3"))) size_t SwapRedBlueWide(const uint8_t* from, uint8_t* to,
                                                        size_t bytes) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 16 <= bytes; i += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_shuffle_epi8(pixels, order));
  }
  return i;
}

void SwapRedBlue(const uint8_t* from, uint8_t* to, size_t bytes) {
  static const bool wide = __builtin_cpu_supports("ssse3");
  for (size_t i = wide ? SwapRedBlueWide(from, to, bytes) : 0; i < bytes; i += 3) {
    to[i] = from[i + 2];
    to[i + 1] = from[i + 1];
    to[i + 2] = from[i];
  }
}

// Copies the decoded rows, red-green-blue or blue-green-red, into the image's picture rows.
void CopyRows(const uint8_t* plane, int stride, int width, int height, bool bgr,
              RasterImage& image) {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = plane + static_cast<ptrdiff_t>(stride) * y;
    uint8_t* to = image.PictureRow(y);
    if (bgr) {
      SwapRedBlue(from, to, rowBytes);
    } else {
      std::memcpy(to, from, rowBytes);
    }
  }
}

}  // namespace

bool ReadHeif(const std::string& path, RasterImage& image, CImageFile& file,
              const HeifReadRequest& request, std::string& reason) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data, reason)) return false;
  const std::vector<std::string> brands = Brands(data);
  if (brands.empty()) return Fail(reason, "not a HEIF file (no file type box)");
  if (BigEndian32(data.data()) > data.size()) return Fail(reason, "HEIF file ends early");
  if (HasOverlayItem(data)) return Fail(reason, "HEIF overlay images are not read");
  const Libheif& heif = Heif();
  if (!heif.loaded) return Fail(reason, heif.failure);

  std::unique_ptr<heif_context, ContextDeleter> context(heif.context_alloc());
  if (!context) return Fail(reason, "not enough memory for the HEIF decoder");
  heif.context_set_maximum_image_size_limit(context.get(), kMaxSide);
  // Grid tiles are decoded one after the other, on this thread.
  heif.context_set_max_decoding_threads(context.get(), 0);
  heif_error error =
      heif.context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  if (error.code != heif_error_Ok) return Fail(reason, LibraryReason(error, brands));

  heif_image_handle* primary = nullptr;
  error = heif.context_get_primary_image_handle(context.get(), &primary);
  if (error.code != heif_error_Ok) return Fail(reason, LibraryReason(error, brands));
  const std::unique_ptr<heif_image_handle, HandleDeleter> handle(primary);

  // The coded size, before any crop or turn: what the decoder allocates.
  const int codedWidth = heif.image_handle_get_ispe_width(primary);
  const int codedHeight = heif.image_handle_get_ispe_height(primary);
  if (!WithinPixelCap(codedWidth, codedHeight, reason)) return false;
  if (!FileCanBackPixels(codedWidth, codedHeight, static_cast<int64_t>(data.size()))) {
    return Fail(reason, "HEIF file too short for its " + std::to_string(codedWidth) + " x " +
                            std::to_string(codedHeight) + " pixels");
  }
  // A grid's canvas is its own size, which the decoder allocates whole: held to the pixel
  // cap and to what the file can back, as the coded size is.
  uint64_t gridWidth = 0, gridHeight = 0;
  if (PrimaryGridCanvas(data, gridWidth, gridHeight)) {
    const int64_t w = static_cast<int64_t>(std::min<uint64_t>(gridWidth, kMaxSide));
    const int64_t h = static_cast<int64_t>(std::min<uint64_t>(gridHeight, kMaxSide));
    if (gridWidth >= kMaxSide || gridHeight >= kMaxSide || !WithinPixelCap(w, h))
      return Fail(reason, "HEIF grid of " + std::to_string(gridWidth) + " x " +
                              std::to_string(gridHeight) + " pixels is too large");
    if (!FileCanBackPixels(w, h, static_cast<int64_t>(data.size())))
      return Fail(reason, "HEIF file too short for its " + std::to_string(gridWidth) + " x " +
                              std::to_string(gridHeight) + " pixels");
  }
  // Grids and overlays declare canvases of their own, met only while decoding; libheif
  // holds each to its side limit, which from here on keeps any canvas within the pixels
  // this file can back (the primary image's own sides, with their coding blocks, always
  // pass).
  const int shownWidth = heif.image_handle_get_width(primary);
  const int shownHeight = heif.image_handle_get_height(primary);
  const int64_t backed = std::min(kMaxImagePixels, BackedPixels(static_cast<int64_t>(data.size())));
  const int64_t side =
      std::max<int64_t>({static_cast<int64_t>(std::sqrt(static_cast<double>(backed))), codedWidth,
                         codedHeight, shownWidth, shownHeight});
  heif.context_set_maximum_image_size_limit(
      context.get(), static_cast<int>(std::min<int64_t>(side + kCodingBlockMargin, kMaxSide)));
  const Codec* codec = AnnouncedCodec(brands);
  if (codec != nullptr && !heif.have_decoder_for_format(codec->format)) {
    return Fail(reason, MissingDecoder(codec->name));
  }

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif.decoding_options_alloc());
  if (!options) return Fail(reason, "not enough memory for the HEIF decoder");
  options->ignore_transformations = request.upright ? 0 : 1;
  options->convert_hdr_to_8bit = 1;
  if (codec != nullptr && codec->format == heif_compression_AV1)
    options->decoder_id = Av1DecoderOnThisThread();
  heif_image* decoded = nullptr;
  error = heif.decode_image(primary, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                            options.get());
  const std::unique_ptr<heif_image, ImageDeleter> picture(decoded);
  if (error.code != heif_error_Ok) return Fail(reason, LibraryReason(error, brands));

  int stride = 0;
  const uint8_t* plane = heif.image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  const int width = heif.image_get_width(decoded, heif_channel_interleaved);
  const int height = heif.image_get_height(decoded, heif_channel_interleaved);
  if (plane == nullptr || heif.image_get_bits_per_pixel(decoded, heif_channel_interleaved) != 24 ||
      width <= 0 || height <= 0 || stride < 3 * width) {
    return Fail(reason, "HEIF decoder gave no 8-bit RGB picture");
  }
  const PixelFormat format = request.bgr ? Bgr : Rgb;
  if (!file.AcceptsLayout(format, Depth8u)) {
    return Fail(reason, LayoutName(format, Depth8u) + " images are refused");
  }
  if (!CreateImage(image, width, height, format, Depth8u, BottomUp, reason)) return false;
  CopyRows(plane, stride, width, height, request.bgr, image);

  std::vector<uint8_t> exif = ExifBlock(primary);
  // The container's transformations make the picture upright: the Exif orientation, which
  // describes the same turn, counts as applied.
  if (request.upright && !exif.empty()) {
    const int turn = ExifOrientation(exif.data(), exif.size());
    file.SetLoadedOrientation(turn == 0 ? 1 : turn);
  }
  if (request.keepExif) file.App1Block() = std::move(exif);
  reason.clear();
  if (heif.image_handle_has_alpha_channel(primary)) reason = "alpha channel dropped";
  return true;
}

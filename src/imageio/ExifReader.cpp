/*
 * Walks the TIFF directories inside an Exif block and collects focal length, orientation, image
 * width and the data for a sensor width. Parse checks the signature, byte order and magic number,
 * then ProcessDirectory and ProcessEntry call each other along the links and fill info, and Finish
 * derives the sensor width once the walk is over. A damaged part is reported through Diagnose and
 * skipped, so the values found elsewhere still come back. Offsets count from the TIFF header, six
 * bytes into the block.
 */
#include "imageio/ExifReader.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kTagExifDirectory = 34665;
constexpr uint16_t kTagInteropDirectory = 40965;
constexpr uint16_t kTagFocalLength = 37386;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagFocalPlaneXResolution = 41486;
constexpr uint16_t kTagFocalPlaneUnit = 41488;
constexpr uint16_t kTagFocalLength35mm = 41989;
constexpr uint16_t kTagOrientation = 274;

// The first directory is level 0, and both subdirectory and next-directory links add one, so
// levels 0 to 4 are read.
constexpr int kMaxLevel = 4;
// Directories may link to each other in any pattern; this bounds the whole walk, not only
// its depth, so a block whose entries all point back at one directory still ends quickly.
constexpr int kMaxDirectories = 256;
// A next-directory link this little past the end is common padding, not worth a word.
constexpr uint64_t kLinkSlack = 20;

// Bytes per component of formats 1 to 12.
constexpr uint32_t kFormatBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Where this thread's messages go; null sends them to stderr. Being thread-local, it lets threads
// parse at once without mixing their messages.
thread_local ExifDiagnostics* tDiagnostics = nullptr;

void Diagnose(bool quiet, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Diagnose(bool quiet, const char* format, ...) {
  if (quiet) return;
  // Longer messages are cut to 159 characters by vsnprintf.
  char message[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (tDiagnostics != nullptr) {
    tDiagnostics->messages.emplace_back(message);
    return;
  }
  std::fprintf(stderr, "Nonfatal Error : %s\n", message);
}

// Finite values pass; NaN and infinities count as absent.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

// Converting a double beyond the float range is undefined, so such values become 0 like the
// non-finite ones.
float ToFloat(double value) {
  return (std::isfinite(value) && std::fabs(value) <= FLT_MAX) ? static_cast<float>(value) : 0.0f;
}

// Truncation toward zero, wrapping like a 64-bit integer would; 0 when out of that range.
int64_t Truncate(double value) {
  // Written as a negated test so that NaN, which fails both comparisons, also gives 0. The bounds
  // lie just inside the 64-bit range of about 9.223e18.
  if (!(value > -9.2e18 && value < 9.2e18)) return 0;
  return static_cast<int64_t>(value);
}

// Reads a TIFF structure it does not own, so the bytes must outlive the parser. Offsets are
// 64-bit, so adding a size to a 32-bit offset from the file cannot wrap around and slip past a
// bounds check.
class ExifParser {
 public:
  ExifParser(const uint8_t* tiff, uint64_t length, bool bigEndian, bool quiet)
      : tiff_(tiff), length_(length), bigEndian_(bigEndian), quiet_(quiet) {}

  // Callers have checked that offset + 2 (or + 4) lies inside the structure.
  uint32_t Get16(uint64_t offset) const {
    const uint32_t a = tiff_[offset];
    const uint32_t b = tiff_[offset + 1];
    // The bytes 01 12 give 0x0112 = 274 in big-endian order and 0x1201 in little-endian order.
    return bigEndian_ ? (a << 8) | b : a | (b << 8);
  }

  uint32_t Get32(uint64_t offset) const {
    const uint32_t a = Get16(offset);
    const uint32_t b = Get16(offset + 2);
    return bigEndian_ ? (a << 16) | b : a | (b << 16);
  }

  void ProcessDirectory(uint64_t offset, int level);
  void Finish();

  ExifInfo info;

 private:
  double Convert(uint64_t offset, uint32_t format, uint32_t count) const;
  void ProcessEntry(uint64_t entry, int level);

  const uint8_t* tiff_;
  uint64_t length_;
  bool bigEndian_;
  bool quiet_;
  int directories_ = 0;
};

// The first component of a value as a double; 0 when there is none or it is not finite.
double ExifParser::Convert(uint64_t offset, uint32_t format, uint32_t count) const {
  // The format must already be known to lie in 1 to 12, as ProcessEntry ensures, because it
  // indexes the table here.
  if (count == 0 || offset + kFormatBytes[format] > length_) return 0;
  switch (format) {
    case 1:
      return tiff_[offset];
    case 6:
      return static_cast<int8_t>(tiff_[offset]);
    case 3:
      return Get16(offset);
    case 8:
      return static_cast<int16_t>(Get16(offset));
    case 4:
      return Get32(offset);
    case 9:
      return static_cast<int32_t>(Get32(offset));
    case 5:
    case 10: {
      const auto numerator = static_cast<int32_t>(Get32(offset));
      const auto denominator = static_cast<int32_t>(Get32(offset + 4));
      // The division is done in double, so 35/10 gives 3.5; a zero denominator counts as an absent
      // value.
      return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
    }
    case 11: {  // stored in the machine's own order
      float value;
      std::memcpy(&value, tiff_ + offset, sizeof value);
      return Finite(value);
    }
    case 12: {
      double value;
      std::memcpy(&value, tiff_ + offset, sizeof value);
      return Finite(value);
    }
    default:  // ASCII and undefined
      return 0;
  }
}

void ExifParser::ProcessDirectory(uint64_t offset, int level) {
  // Every link followed counts, refused ones too, so the diagnostics stay bounded as well.
  if (++directories_ > kMaxDirectories) {
    // Only the first refused call reports, so one message stands for however many links follow.
    if (directories_ == kMaxDirectories + 1) {
      Diagnose(quiet_, "Too many directories (corrupt exif header)");
    }
    return;
  }
  if (level > kMaxLevel) {
    Diagnose(quiet_, "Maximum directory nesting exceeded (corrupt exif header)");
    return;
  }
  if (offset + 2 > length_) {
    Diagnose(quiet_, "Illegally sized directory");
    return;
  }
  const uint32_t count = Get16(offset);
  // A directory is a 2-byte count, 12-byte entries and a 4-byte link to the next one. Three
  // entries put end at offset + 38.
  const uint64_t end = offset + 2 + 12 * uint64_t{count};
  // The entries must fit completely, but the link may be cut: exactly two bytes or none may remain
  // after them.
  if (end + 4 > length_ && end + 2 != length_ && end != length_) {
    Diagnose(quiet_, "Illegally sized directory");
    return;
  }
  for (uint32_t i = 0; i < count; ++i) ProcessEntry(offset + 2 + 12 * uint64_t{i}, level);

  if (end + 4 > length_) return;
  const uint32_t next = Get32(end);
  if (next == 0) return;
  if (next >= length_) {
    // The subtraction cannot wrap, as next is at least length_ here. In a structure of 1000 bytes
    // a link to 1010 is ignored silently, one to 1020 is reported.
    if (next - length_ >= kLinkSlack) Diagnose(quiet_, "Illegal subdirectory link");
    return;
  }
  // The next directory normally describes the thumbnail; the higher level is what makes
  // ProcessEntry ignore its orientation.
  ProcessDirectory(next, level + 1);
}

// An entry holds a 2-byte tag, a 2-byte format, a 4-byte count and a 4-byte value field.
// ProcessDirectory has checked that all 12 bytes are inside the structure. A bad entry is dropped
// alone and the loop goes on with the next.
void ExifParser::ProcessEntry(uint64_t entry, int level) {
  const uint32_t tag = Get16(entry);
  const uint32_t format = Get16(entry + 2);
  const uint32_t count = Get32(entry + 4);
  if (format < 1 || format > 12) {
    Diagnose(quiet_, "Illegal number format %d for tag %04x", static_cast<int>(format), tag);
    return;
  }
  const uint64_t bytes = uint64_t{count} * kFormatBytes[format];
  uint64_t value = entry + 8;
  // Up to four bytes are stored in the entry itself; anything longer is replaced by its offset.
  // One 16-bit number is read at entry + 8, while a rational of 8 bytes is read where the field
  // points.
  if (bytes > 4) {
    value = Get32(entry + 8);
    if (value + bytes > length_) {
      Diagnose(quiet_, "Illegal value pointer for tag %04x", tag);
      return;
    }
  }
  switch (tag) {
    case kTagExifDirectory:
    case kTagInteropDirectory: {
      // Four bytes can be read whatever the format says: value is either the entry's own field or
      // a checked range of more than four bytes.
      const uint32_t link = Get32(value);
      if (link >= length_) {
        Diagnose(quiet_, "Illegal exif or interop ofset directory link");
      } else {
        ProcessDirectory(link, level + 1);
      }
      break;
    }
    case kTagFocalLength:
      info.focalLength = ToFloat(Convert(value, format, count));
      break;
    case kTagFocalLength35mm:
      info.focalLength35mm = ToFloat(Convert(value, format, count));
      break;
    case kTagOrientation: {
      // Only the main picture's directory: the thumbnail's may say otherwise.
      if (level != 0) break;
      const int64_t v = Truncate(Convert(value, format, count));
      // Anything outside the eight defined orientations is stored as 0.
      info.orientation = v >= 1 && v <= 8 ? static_cast<uint16_t>(v) : 0;
      break;
    }
    case kTagPixelXDimension:
    case kTagPixelYDimension: {
      const auto v = static_cast<uint32_t>(Truncate(Convert(value, format, count)));
      // Keeps the larger of the two dimensions in whichever order they come: 3000 and 4000 leave
      // 4000, also for a portrait picture.
      if (v > info.imageWidth) info.imageWidth = v;
      break;
    }
    case kTagFocalPlaneXResolution:
      info.focalPlaneXResolution = Convert(value, format, count);
      break;
    case kTagFocalPlaneUnit:
      // Sets the length of the resolution unit in millimetres: 25.4 for an inch, 10 for a
      // centimetre. An unknown code leaves the value as it was.
      switch (Truncate(Convert(value, format, count))) {
        case 1:
        case 2:
          info.focalPlaneUnit = 25.4;
          break;
        case 3:
          info.focalPlaneUnit = 10;
          break;
        case 4:
          info.focalPlaneUnit = 1;
          break;
        case 5:
          info.focalPlaneUnit = 0.001;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// Runs after the whole walk because the three tags it combines may come in any order. A width of
// 6000 pixels at 4000 per inch gives 6000 * 25.4 / 4000 = 38.1 mm. Without a resolution the sensor
// width is left untouched, which also avoids dividing by zero.
void ExifParser::Finish() {
  if (info.focalPlaneXResolution == 0) return;
  const double width = info.imageWidth * info.focalPlaneUnit / info.focalPlaneXResolution;
  info.sensorWidth = ToFloat(width);
}

}  // namespace

// Redirects the messages of the constructing thread until destruction. Earlier collectors are not
// remembered, so keep one at a time per thread and destroy it on the thread that made it.
ExifDiagnostics::ExifDiagnostics() { tDiagnostics = this; }
ExifDiagnostics::~ExifDiagnostics() { tDiagnostics = nullptr; }

namespace {

ExifInfo Parse(const uint8_t* block, size_t length, bool quiet) {
  static const uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (block == nullptr || length < sizeof kSignature ||
      std::memcmp(block, kSignature, sizeof kSignature) != 0) {
    Diagnose(quiet, "Incorrect Exif header");
    return {};
  }
  bool bigEndian;
  if (length >= 8 && block[6] == 'I' && block[7] == 'I') {
    bigEndian = false;
  } else if (length >= 8 && block[6] == 'M' && block[7] == 'M') {
    bigEndian = true;
  } else {
    Diagnose(quiet, "Invalid Exif alignment marker.");
    return {};
  }
  // The TIFF header: byte order, 42, the offset of the first directory.
  ExifParser parser(block + 6, length - 6, bigEndian, quiet);
  // The length test comes first because Get16 and Get32 do no checking: 14 bytes are the signature
  // plus the 8-byte TIFF header.
  if (length < 14 || parser.Get16(2) != 42) {
    Diagnose(quiet, "Invalid Exif start (1)");
    return {};
  }
  const uint32_t first = parser.Get32(4);
  // Only a warning; the walk still starts there, and ProcessDirectory checks the offset against
  // the length.
  if (first < 8 || first > 16) Diagnose(quiet, "Suspicious offset of first IFD value");
  parser.ProcessDirectory(first, 0);
  parser.Finish();
  return parser.info;
}

}  // namespace

ExifInfo ParseExif(const uint8_t* block, size_t length) { return Parse(block, length, false); }

// Returns a copy of the block that starts with the Exif signature, adding it only when it is
// missing. An empty block yields the six signature bytes alone, and an empty result means memory
// ran out.
std::vector<uint8_t> ExifPayload(const uint8_t* block, size_t length) {
  static const uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  const bool hasSignature =
      length >= sizeof kSignature && std::memcmp(block, kSignature, sizeof kSignature) == 0;
  const size_t prefix = hasSignature ? 0 : sizeof kSignature;
  std::vector<uint8_t> payload;
  try {
    payload.resize(prefix + length);
  } catch (const std::bad_alloc&) {
    return {};
  }
  std::memcpy(payload.data(), kSignature, prefix);
  if (length > 0) std::memcpy(payload.data() + prefix, block, length);
  return payload;
}

// Does the same full parse with messages suppressed.
uint16_t ExifOrientation(const uint8_t* block, size_t length) {
  return Parse(block, length, true).orientation;
}

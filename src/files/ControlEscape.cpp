/*
 * Copies text byte by byte, swapping control bytes for printable escapes.
 */
#include "files/ControlEscape.h"

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Unsigned, or a UTF-8 byte such as 0xc3 could compare as negative.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
      continue;
    }
    switch (byte) {
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\t': shown += "\\t"; break;
      default:
        shown += "\\x";
        // High half first: 0x1b gives "1b".
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

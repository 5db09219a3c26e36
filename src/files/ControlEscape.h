#pragma once
#include <string>
#include <string_view>

// The text with every control character written out, so that a name or a reason holding
// one stays on its one line and cannot drive the terminal: "\n", "\r", "\t" and "\\x1b"-style
// escapes for the other C0 controls and DEL. Every other byte, UTF-8 included, is kept; text
// without control characters comes back unchanged, so escaping twice changes nothing.
std::string EscapeControls(std::string_view text);

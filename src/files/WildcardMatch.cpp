#include "files/FilePath.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Result 2 ends every enclosing "*" loop: when the rest of the pattern matches at no
// position after this "*", it cannot match after a later start of an outer "*" either.
int WildcardMatch(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return 0;
  for (; *pattern != '\0'; ++pattern) {
    switch (*pattern) {
      case '?':
        if (*text == '\0') return 0;
        ++text;
        break;
      case '*': {
        // A run of stars is one star; otherwise "a**" would miss "a".
        while (pattern[1] == '*') ++pattern;
        if (pattern[1] == '\0') return 1;
        for (; *text != '\0'; ++text) {
          const int result = WildcardMatch(pattern + 1, text);
          if (result != 0) return result;
        }
        return 2;
      }
      case '\\':
        ++pattern;
        if (*pattern == '\0') return 0;
        [[fallthrough]];
      default:
        if (Upper(*pattern) != Upper(*text)) return 0;
        ++text;
        break;
    }
  }
  return *text == '\0' ? 1 : 0;
}

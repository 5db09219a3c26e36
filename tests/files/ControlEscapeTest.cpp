/*
 * Puts a table of byte strings through EscapeControls and compares each result with the text
 * expected for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/ControlEscape.h"

namespace {

TEST(ControlEscapeTest, ControlsAreWrittenOutAndEverythingElseKept) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain/name.jpg", "plain/name.jpg"},
      {"a\nb.jpg", "a\\nb.jpg"},
      {"\r\t", "\\r\\t"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
      {"back\\slash \xc3\xa9t\xc3\xa9", "back\\slash \xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
    // The second pass changes nothing because a backslash is not escaped itself: the two
    // characters \n stay two.
    EXPECT_EQ(EscapeControls(c.shown), c.shown) << "escaping twice";
  }
}

}  // namespace

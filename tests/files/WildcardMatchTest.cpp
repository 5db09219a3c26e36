/*
 * Checks WildcardMatch in two ways: against a table of exact results, and against a simple
 * reference matcher on random input. In the table 1 means a match, while 0 and 2 both mean none; 2
 * stands in the cases where a pattern with an unescaped star fails.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/FilePath.h"

namespace {

struct MatchCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* description;
  const char* pattern;
  const char* text;
  int expected;
};

const MatchCase kCases[] = {
    {"StarExtensionFoldsCase", "*.JPG", "img.jpg", 1},
    {"StarExtensionOtherEnding", "*.jpg", "img.jpeg", 2},
    {"QuestionNeedsACharacter", "a?c", "ac", 0},
    {"QuestionTakesOne", "a?c", "abc", 1},
    {"StarThenMissingLetterGivesUp", "*x", "abc", 2},
    {"EscapedStarMatchesStar", "a\\*", "a*", 1},
    {"EscapedStarIsNoWildcard", "a\\*", "ab", 0},
    {"TrailingBackslash", "a\\", "a", 0},
    {"StarMatchesEmpty", "*", "", 1},
    {"EmptyMatchesEmpty", "", "", 1},
    {"EmptyPatternLeavesText", "", "a", 0},
    {"TextLeftOver", "ab", "abc", 0},
    {"QuestionAtEnd", "?", "", 0},
    {"TrailingStarMatchesNothingMore", "a*", "a", 1},
    {"StarRunMatchesNothingMore", "a**", "a", 1},
    {"TwoStarsBacktrack", "*a*b", "xaxb", 1},
    {"TwoStarsNoMatch", "*a*b", "xaxc", 2},
    {"NonAsciiNotFolded", "\xC4", "\xE4", 0},
};

class WildcardMatchCases : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchCases, Result) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, WildcardMatchCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                           return std::string(info.param.description);
                         });

// Plain dynamic programming over "*" and "?": the reference the early stop must agree with.
bool ReferenceMatch(const std::string& pattern, const std::string& text) {
  // match[p][t] tells whether the pattern from p on matches the text from t on; the extra row and
  // column stand for empty remainders.
  std::vector<std::vector<bool>> match(pattern.size() + 1,
                                       std::vector<bool>(text.size() + 1, false));
  match[pattern.size()][text.size()] = true;
  for (size_t p = pattern.size(); p-- > 0;) {
    // Runs from the end because a star's cell reads its right-hand neighbour.
    for (size_t t = text.size() + 1; t-- > 0;) {
      if (pattern[p] == '*') {
        // The star either matches nothing more or takes one character and stays. For "*b" and
        // "ab", [0][0] takes the 'a' and reads [0][1], which reads [1][1], where 'b' meets 'b'.
        match[p][t] = match[p + 1][t] || (t < text.size() && match[p][t + 1]);
      } else if (t < text.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
        match[p][t] = match[p + 1][t + 1];
      }
    }
  }
  return match[0][0];
}

TEST(WildcardMatch, AgreesWithReferenceOnRandomPatterns) {
  // The fixed seed repeats the same inputs on each run.
  std::mt19937 random(12345);
  // No backslash or capitals, because the reference knows neither escapes nor case folding.
  const char patternAlphabet[] = {'a', 'b', '*', '?'};
  const char textAlphabet[] = {'a', 'b'};
  for (int round = 0; round < 20000; ++round) {
    std::string pattern(random() % 7, ' ');
    for (char& c : pattern) c = patternAlphabet[random() % 4];
    std::string text(random() % 8, ' ');
    for (char& c : text) c = textAlphabet[random() % 2];
    const int result = WildcardMatch(pattern.c_str(), text.c_str());
    ASSERT_EQ(result == 1, ReferenceMatch(pattern, text)) << pattern << " / " << text;
    ASSERT_TRUE(result >= 0 && result <= 2);
  }
}

}  // namespace

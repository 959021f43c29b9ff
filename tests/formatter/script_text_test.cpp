/*
 * Checks the small text helpers for script lines: finding underscores, reading command values,
 * writing dates and shaping scene descriptions. The tests share no state and touch no files.
 */
#include "formatter/script_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace formatter;

namespace {

TEST(ScriptText, UnderscoresAreFoundAtEveryPlace) {
  // Trying each place in each length up to 40 reaches the block edges and tails of a search that
  // reads several bytes at once.
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'x');
    EXPECT_FALSE(HasUnderscore(plain)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string marked = plain;
      marked[at] = '_';
      EXPECT_TRUE(HasUnderscore(marked)) << length << " " << at;
      // A "_" just past the end of the view is not in it.
      EXPECT_FALSE(HasUnderscore(std::string_view(marked).substr(0, at))) << length << " " << at;
    }
  }
}

// Blanks before a number are accepted, but anything after it is refused, and so is 99999; 32767
// still passes.
TEST(ScriptText, CommandValues) {
  EXPECT_EQ(ParseValue("60"), 60);
  EXPECT_EQ(ParseValue(" 7"), 7);
  EXPECT_EQ(ParseValue("-3"), -3);
  EXPECT_EQ(ParseValue(""), std::nullopt);
  EXPECT_EQ(ParseValue("6x"), std::nullopt);
  EXPECT_EQ(ParseValue("60 l"), std::nullopt);
  EXPECT_EQ(ParseValue("99999"), std::nullopt);
  EXPECT_EQ(ParseValue("32767"), 32767);
}

TEST(ScriptText, DateTextFormats) {
  const platform::DateTime march5{1993, 3, 5, 0, 0, 0};
  // Formats 4 and 5, like 6 and 7, differ only in the order of month and day.
  const std::pair<char, const char*> cases[] = {
      {'1', "March 5, 1993"}, {'2', "5 March 93"}, {'3', "5 MAR 93"}, {'4', "3/5/93"},
      {'5', "5/3/93"},        {'6', "03.05.93"},   {'7', "05.03.93"},
  };
  for (auto [format, text] : cases)
    EXPECT_EQ(DateText(format, march5), text) << format;
  EXPECT_EQ(DateText('6', {2024, 11, 25, 0, 0, 0}), "11.25.24");
}

TEST(ScriptText, SceneDescription) {
  EXPECT_EQ(SceneDescription("  Beach _at_ dawn  "), "BEACH AT DAWN");
  EXPECT_EQ(SceneDescription(std::string(60, 'x')), std::string(50, 'X'));
  // Only the first 80 characters are looked at.
  EXPECT_EQ(SceneDescription(std::string(79, ' ') + "ab"), "A");
}

} // namespace

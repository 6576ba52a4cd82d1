#include "creator/entry_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Cleanup {
  const char* text;
  const char* cleaned;
  const char* cut;  // after cutAtFirstPercent
};

TEST(CleanEntryText, ReshapesTheWorkedExamples) {
  const Cleanup examples[] = {
      {"Lost carrier", "Lost carrier", ""},
      {"Calling %s", "Calling %s", "Calling "},
      {"[9]Calling \\7node %s", "Calling \\7node %s", "Calling \\7node "},
      {"[A]New \\1caller \\2logged on", "call \\2logged on", ""},
  };
  for (const Cleanup& example : examples) {
    std::string text = example.text;
    cleanEntryText(text);
    EXPECT_EQ(text, example.cleaned) << example.text;
    cutAtFirstPercent(text);
    EXPECT_EQ(text, example.cut) << example.text;
  }
}

TEST(CleanEntryText, CutsEachHalfAtItsLastMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"no marks at all", "no marks at all"},
      {"a]b\\cdefghijkl", "defghijkl"},      // F: the later backslash wins
      {"a\\b]cdefghijkl", "cdefghijkl"},     // F: the later bracket wins
      {"abc]xyzw", "xyzw"},                  // F ends in a bracket: empty
      {"abc\\xyzw", "xyzw"},                 // F ends in a backslash: empty
      {"ab\\cxyzw", "xyzw"},                 // backslash and one character: empty
      {"abcdx]yz", "abcdx]yz"},              // S: mark at its position 2 keeps all of S
      {"abcdefghwxyz]123", "abcdefghz]123"},  // S: mark at position 5 drops 3 characters
      {"abc]efg", "abc]efg"},                // n = 7: F "abc", S "]efg" with its mark first: whole
      {"abcd]fg", "abcd]fg"},                // S = "d]fg": mark at position 2
      {"abcd]", "abd]"},                     // n = 5: S = "cd]", kept from "d"
      {"ab]cd", "ab]cd"},                    // S = "]cd": mark at its position 1, S kept whole
      {"abcd\\e]", "abce]"},                 // S = "d\\e]": the last mark counts, kept from 3
  };
  for (const auto& [text, cleaned] : cases) {
    std::string result = text;
    cleanEntryText(result);
    EXPECT_EQ(result, cleaned) << text;
  }
}

TEST(CutAtFirstPercent, KeepsWhatStandsBeforeTheFirstSign) {
  const std::pair<const char*, const char*> cases[] = {
      {"%first", ""}, {"none", ""}, {"a%b%c", "a"}, {"", ""}, {"Calling %s now", "Calling "}};
  for (const auto& [text, cut] : cases) {
    std::string result = text;
    cutAtFirstPercent(result);
    EXPECT_EQ(result, cut) << text;
  }
}

}  // namespace

#include "model/MimeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Searches stay inside [0, length): each haystack is copied into a block of exactly its
// size, so a read past the end is caught by the address sanitizer.
TEST(MimeTextFind, FirstPlaceInsideTheRange) {
  struct Case {
    std::string haystack;
    const char* needle;
    int32_t from;
    int32_t found;
    int32_t foundNoCase;
  } cases[] = {
      {"charset=utf-8", "charset=", 0, 0, 0},
      {"x; CHARSET=a; charset=b", "charset=", 0, 14, 3},
      {"aaab", "aab", 0, 1, 1},                   // a false start just before the match
      {"abcab", "ab", 1, 3, 3},
      {"abcab", "ab", 4, -1, -1},                 // the needle would run past the end
      {"abcab", "ab", 99, -1, -1},
      {"abcab", "ab", -5, 0, 0},                  // a negative start counts as 0
      {"ends with ab", "ab", 0, 10, 10},
      {std::string("a\0b\0ab", 6), "ab", 0, 4, 4},  // zero bytes are ordinary bytes
      {std::string("\0\0", 2), "a", 0, -1, -1},
      {"a", "ab", 0, -1, -1},
      {"", "a", 0, -1, -1},
      {"abc", "", 0, -1, -1},                     // an empty needle is never found
  };
  for (const Case& c : cases) {
    std::vector<char> block(c.haystack.begin(), c.haystack.end());
    const char* bytes = block.empty() ? "" : block.data();
    const auto length = static_cast<int32_t>(block.size());
    EXPECT_EQ(mimetext::Find(bytes, length, c.needle, c.from), c.found) << c.haystack;
    EXPECT_EQ(mimetext::FindNoCase(bytes, length, c.needle, c.from), c.foundNoCase) << c.haystack;
  }
  EXPECT_EQ(mimetext::Find(nullptr, 4, "a"), -1);
  EXPECT_EQ(mimetext::Find("abc", 3, nullptr), -1);
}

}  // namespace

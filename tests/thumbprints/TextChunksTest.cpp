// The 8-byte class tests against the byte-by-byte classes they stand for.
#include "thumbprints/TextChunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Every byte value at every place of a chunk of letters, and the same behind a non-letter:
// the leading letters counted 8 at a time equal those counted one by one.
TEST(TextChunksTest, LeadingLettersOfEveryByteAtEveryPlace) {
  for (int place = 0; place < 8; ++place) {
    for (int b = 0; b < 256; ++b) {
      for (const char* fill : {"abcdefgh", "XyZwVuTs", "ab-defgh"}) {
        std::string bytes(fill, 8);
        bytes[place] = static_cast<char>(b);
        int expected = 0;
        while (expected < 8 && IsAsciiLetter(static_cast<unsigned char>(bytes[expected]))) ++expected;
        const uint64_t chunk = chunks::LoadChunk(bytes.data());
        ASSERT_EQ(chunks::LeadingMarked(chunks::LetterBits(chunk)), expected) << place << " " << b << " " << fill;
      }
    }
  }
}

TEST(TextChunksTest, ByteBitsMarkOnlyTheEqualBytes) {
  const int sought[] = {0, ' ', '/', 0x7F, 0x80, 0xFF};
  for (int c : sought) {
    for (int b = 0; b < 256; ++b) {
      std::string bytes = "\x01\x7f\x80\xff xyz";
      bytes[3] = static_cast<char>(b);
      const uint64_t marks = chunks::ByteBits(chunks::LoadChunk(bytes.data()), static_cast<unsigned char>(c));
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(((marks >> (8 * k + 7)) & 1) != 0, static_cast<unsigned char>(bytes[k]) == c) << c << " " << b << " " << k;
    }
  }
}

// The found place at every offset of texts of every length up to three chunks, read from a
// buffer of exactly the text's size (a read past it fails under the address sanitizer).
TEST(TextChunksTest, FindAnyOf3AtEveryPlaceAndLength) {
  for (size_t size = 0; size <= 24; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      for (char stop : {'/', '?', '#'}) {
        std::vector<char> text(size, 'a');
        if (at < size) text[at] = stop;
        if (at + 2 < size) text[at + 2] = '#';  // a later stop does not count
        for (size_t from = 0; from <= at; ++from)
          ASSERT_EQ(chunks::FindAnyOf3(text.data(), size, from, '/', '?', '#'), at) << size << " " << at << " " << from;
      }
    }
  }
}

}  // namespace

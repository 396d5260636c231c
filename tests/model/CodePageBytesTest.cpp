// Every byte of every single-byte code page against the platform converter's table
// (tests/data/model/codepage_bytes.txt, made by tools/charsets/gen_codepage_bytes.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/QrvCodePage.h"

namespace {

struct CodePageBytes {
  int codePage = 0;
  std::vector<uint16_t> units;  // of bytes 0x00..0xFF
};

std::vector<CodePageBytes> LoadTable() {
  std::vector<CodePageBytes> table;
  std::ifstream in(std::string(QRV_TEST_DATA) + "/model/codepage_bytes.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    CodePageBytes row;
    fields >> row.codePage;
    std::string unit;
    while (fields >> unit) row.units.push_back(static_cast<uint16_t>(std::stoul(unit, nullptr, 16)));
    table.push_back(row);
  }
  return table;
}

std::string Describe(int codePage, int byte, uint16_t expected, uint16_t got) {
  char text[64];
  std::snprintf(text, sizeof text, " %d:%02X want %04X got %04X", codePage, byte, expected, got);
  return text;
}

// Every code page of the table has a converter, except in the Windows build run where the
// platform lacks one (Wine has no EBCDIC tables, nor 858 and 38598).
bool Unavailable(int codePage) {
#ifdef _WIN32
  return QrvCodePage::SingleByteTable(codePage) == nullptr;
#else
  (void)codePage;
  return false;
#endif
}

TEST(CodePageBytes, EveryByteAsThePlatformMapsIt) {
  const std::vector<CodePageBytes> table = LoadTable();
  ASSERT_GE(table.size(), 60u);
  std::string wrong;
  for (const CodePageBytes& row : table) {
    ASSERT_EQ(row.units.size(), 256u) << row.codePage;
    if (Unavailable(row.codePage)) continue;
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      uint16_t unit = 0;
      ASSERT_EQ(QrvCodePage::ToUtf16(row.codePage, &byte, 1, &unit, 1), 1) << row.codePage;
      if (unit != row.units[b]) wrong += Describe(row.codePage, b, row.units[b], unit);
    }
  }
  EXPECT_EQ(wrong, "");
}

// A run converts byte by byte: no mark is composed with its letter (Hebrew, Vietnamese) and
// no undefined byte swallows its neighbours, in either order of the bytes.
TEST(CodePageBytes, RunsKeepOneCharacterPerByte) {
  std::string up, down;
  for (int b = 0; b < 256; ++b) {
    up.push_back(static_cast<char>(b));
    down.push_back(static_cast<char>(255 - b));
  }
  std::string wrong;
  for (const CodePageBytes& row : LoadTable()) {
    if (Unavailable(row.codePage)) continue;
    for (const std::string* run : {&up, &down}) {
      uint16_t units[256] = {};
      ASSERT_EQ(QrvCodePage::ToUtf16(row.codePage, run->data(), 256, units, 256), 256) << row.codePage;
      for (int i = 0; i < 256; ++i) {
        int b = static_cast<uint8_t>((*run)[i]);
        if (units[i] != row.units[b]) wrong += Describe(row.codePage, b, row.units[b], units[i]);
      }
    }
  }
  EXPECT_EQ(wrong, "");
  uint16_t units[4] = {};
  EXPECT_EQ(QrvCodePage::ToUtf16(1252, "\x81\x8D\x80", 3, units, 2), 2);  // cut at the area
  EXPECT_EQ(units[1], 0x008D);
  EXPECT_EQ(QrvCodePage::SingleByteTable(932), nullptr);
}

}  // namespace

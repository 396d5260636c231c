// Prints what the code-page converter of this build makes of a fixed set of inputs, one line
// per input: every byte of every single-byte code page of the alias table, every two-byte
// sequence (and each lead byte alone, before an ASCII letter and at the end) of the others,
// and a few escape, shift and multi-byte sequences of the stateful and Unicode ones. The
// Windows build's table comes from the platform's converter; the two builds' tables are
// compared line by line (diff) to find where they differ.
//
//   codepage_table OUTPUT [CODEPAGE...]   (all code pages of the alias table by default)
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "model/QrvCharsetTables.h"
#include "model/QrvCodePage.h"

namespace {

constexpr int32_t kMaxUnits = 64;  // far more than any input below converts to

void PrintConversion(FILE* out, int codePage, const std::string& bytes) {
  uint16_t units[kMaxUnits] = {};
  const int32_t n = QrvCodePage::ToUtf16(codePage, bytes.data(), static_cast<int32_t>(bytes.size()),
                                         units, kMaxUnits);
  std::fprintf(out, "%d", codePage);
  std::fputc(' ', out);
  for (unsigned char b : bytes) std::fprintf(out, "%02X", b);
  std::fputs(" ->", out);
  for (int32_t i = 0; i < n; ++i) std::fprintf(out, " %04X", units[i]);
  std::fputc('\n', out);
}

void PrintSingleByte(FILE* out, int codePage, const uint16_t* table) {
  std::fprintf(out, "%d", codePage);
  for (int b = 0; b < 256; ++b) std::fprintf(out, " %04X", table[b]);
  std::fputc('\n', out);
}

// Sequences for the stateful and Unicode code pages.
const std::vector<std::string>& SpecialSequences() {
  static const std::vector<std::string> sequences = {
      "A", "\x1B$B$3$s\x1B(B", "\x1B$@$3\x1B(J\\~", "\x1B(I123\x1B(B", "\x1B$B$3", "\x1B$B\x7F!",
      "\x1B$(D+!\x1B(B", "\x1B$A<:\x1B(B", "\x1B$)C\x0E!!\x0F", "\x1B$)A\x0E<:\x0F", "\x0E\x0F",
      "+AGEAYgBj-", "+ZeVnLA-x", "+-", "+AGE", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
      "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xFF\xFE" "A\0", "\xFE\xFF\0A", "\0A\xD8\x3D\xDE\x00",
      "\xD8\x3D", "A", "\x8E\xB1", "\x8F\xB0\xA1", "\xA4\xA2", "~{<:~}", "~~", "\x81\x30\x81\x30",
  };
  return sequences;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: codepage_table OUTPUT [CODEPAGE...]\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::set<int> only;
  for (int i = 2; i < argc; ++i) only.insert(std::atoi(argv[i]));
  for (int32_t i = 0; i < kQrvCodePageIconvCount; ++i) {
    const int codePage = kQrvCodePageIconv[i].codePage;
    if (!only.empty() && only.count(codePage) == 0) continue;
    if (const uint16_t* table = QrvCodePage::SingleByteTable(codePage)) {
      PrintSingleByte(out, codePage, table);
      continue;
    }
    for (const std::string& s : SpecialSequences()) PrintConversion(out, codePage, s);
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      const char l = static_cast<char>(lead);
      PrintConversion(out, codePage, std::string(1, l));
      PrintConversion(out, codePage, std::string(1, l) + "A");
      for (int trail = 0x20; trail <= 0xFF; ++trail)
        PrintConversion(out, codePage, std::string(1, l) + static_cast<char>(trail));
    }
  }
  std::fclose(out);
  return 0;
}

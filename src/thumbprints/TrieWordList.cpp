// The plain-text word-list loader of CTrie.
//
// Lines end at CR or LF; a byte 0xFF ends the list like the end of the file. A line whose
// first byte is a comment character is skipped. Otherwise the bytes up to the first
// separator are the key, the separators right after it are skipped and the rest of the
// line (further separators included) is the value. A line without a separator is a key
// without a value; an empty line, a line starting with a separator and a key followed only
// by separators add nothing. The NUL byte is never a separator or a comment character.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "thumbprints/CTrie.h"

namespace {

constexpr int kListEndByte = 0xFF;  // ends a word list like the end of the file

bool InSet(const char* set, char c) {
  return set != nullptr && c != '\0' && std::strchr(set, c) != nullptr;
}

// A NUL-terminated heap copy, released with FreeValue.
char* CopyValue(const char* bytes, size_t length) {
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) throw error_alloc_failed();
  std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

// Splits one line into key and value; false when the line adds nothing.
bool SplitLine(const std::string& line, const char* separators, const char* commentChars,
               size_t& keyLength, size_t& valueStart) {
  if (line.empty() || InSet(commentChars, line[0])) return false;
  keyLength = 0;
  while (keyLength < line.size() && !InSet(separators, line[keyLength])) ++keyLength;
  if (keyLength == 0) return false;
  valueStart = keyLength;
  if (keyLength == line.size()) return true;  // a key without a value
  while (valueStart < line.size() && InSet(separators, line[valueStart])) ++valueStart;
  return valueStart < line.size();  // a key followed only by separators adds nothing
}

}  // namespace

void CTrie::LoadWordList(FILE* file, const char* separators, const char* commentChars,
                         bool allowDuplicates) {
  RequireOpen();
  if (file == nullptr) return;
  std::string line;
  for (;;) {
    const int c = std::getc(file);
    const bool atEnd = c == EOF || c == kListEndByte;
    if (!atEnd && c != '\r' && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    size_t keyLength = 0;
    size_t valueStart = 0;
    if (SplitLine(line, separators, commentChars, keyLength, valueStart) &&
        keyLength <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      const auto length = static_cast<int32_t>(keyLength);
      if (allowDuplicates || FindWord(line.data(), length) == nullptr) {
        char* value = nullptr;
        if (valueStart < line.size()) value = CopyValue(line.data() + valueStart, line.size() - valueStart);
        AddWord(line.data(), length, value, nullptr, FreeValue);
      }
    }
    line.clear();
    if (atEnd) break;
  }
}

void CTrie::LoadWordListFile(const char* path, const char* separators) {
  RequireOpen();
  if (path == nullptr) return;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
  if (file == nullptr) return;
  LoadWordList(file.get(), separators, "#", false);
}

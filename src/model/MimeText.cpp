#include "model/MimeText.h"

#include <cstring>

namespace mimetext {

namespace {

// Naive search; the needles here are short constants, so the work is linear in the range.
// The case-sensitive form looks for the needle's first byte with memchr.
int32_t FindImpl(const char* bytes, int32_t length, const char* needle, int32_t from,
                 bool noCase) {
  if (bytes == nullptr || needle == nullptr || needle[0] == '\0') return -1;
  if (from < 0) from = 0;
  const int32_t n = static_cast<int32_t>(std::strlen(needle));
  if (!noCase) {
    // The candidates are the places of the needle's first byte, found with memchr.
    for (int32_t i = from; i + n <= length; ++i) {
      const void* hit = std::memchr(bytes + i, needle[0], static_cast<size_t>(length - n + 1 - i));
      if (hit == nullptr) return -1;
      i = static_cast<int32_t>(static_cast<const char*>(hit) - bytes);
      if (std::memcmp(bytes + i, needle, static_cast<size_t>(n)) == 0) return i;
    }
    return -1;
  }
  for (int32_t i = from; i + n <= length; ++i) {
    int32_t k = 0;
    while (k < n && ascii::ToLower(bytes[i + k]) == ascii::ToLower(needle[k])) ++k;
    if (k == n) return i;
  }
  return -1;
}

}  // namespace

int32_t Find(const char* bytes, int32_t length, const char* needle, int32_t from) {
  return FindImpl(bytes, length, needle, from, false);
}

int32_t FindNoCase(const char* bytes, int32_t length, const char* needle, int32_t from) {
  return FindImpl(bytes, length, needle, from, true);
}

bool StartsWithNoCase(const char* bytes, int32_t length, const char* prefix) {
  if (bytes == nullptr || prefix == nullptr) return false;
  int32_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= length) return false;
    if (bytes[i] != prefix[i] && ascii::ToLower(bytes[i]) != ascii::ToLower(prefix[i])) return false;
  }
  return true;
}

bool GetHeaderParameter(const QrvString& value, const char* name, QrvString& out) {
  out.Clear();
  const char* p = value.CStr();
  const int32_t n = value.Length();
  const int32_t nameLen = static_cast<int32_t>(std::strlen(name));
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] != ';') continue;
    int32_t k = i + 1;
    while (k < n && (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n')) ++k;
    if (!StartsWithNoCase(p + k, n - k, name)) continue;
    k += nameLen;
    // The name must be followed by '=' or white space, then (after white space) '='.
    if (k >= n || (p[k] != '=' && !ascii::IsMailBlank(p[k]))) continue;
    while (k < n && ascii::IsMailBlank(p[k])) ++k;
    if (k >= n || p[k] != '=') continue;
    ++k;
    while (k < n && (p[k] == ' ' || p[k] == '\t')) ++k;
    int32_t start = k;
    if (k < n && p[k] == '"') {
      start = ++k;
      while (k < n && p[k] != '"') ++k;
    } else {
      while (k < n && !ascii::IsMailBlank(p[k]) && p[k] != ';') ++k;
    }
    out.Assign(p + start, k - start);
    return true;
  }
  return false;
}

void ExtractCharsetText(const char* bytes, int32_t length, QrvString& out) {
  out.Clear();
  int32_t i = FindNoCase(bytes, length, "charset=");
  if (i < 0) return;
  i += 8;
  if (i < length && bytes[i] == '"') ++i;
  int32_t end = i;
  while (end < length && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '"' &&
         bytes[end] != '\'' && bytes[end] != ' ')
    ++end;
  out.Assign(bytes + i, end - i);
}

// '=' XY gives one byte whose high nibble is X and low nibble Y (0 when Y is not hex);
// "=\r\n", "=\r" and "=\n" (with a CR right after that LF) are soft line breaks; a final
// '=' stays; '=' before anything else is kept with that byte.
void DecodeQuotedPrintable(const char* bytes, int32_t length, QrvString& out) {
  out.Clear();
  if (bytes == nullptr || length <= 0) return;
  out.Reserve(length);
  int32_t i = 0;
  while (i < length) {
    // The run up to the next '=' is copied as it is.
    const void* eq = std::memchr(bytes + i, '=', static_cast<size_t>(length - i));
    const int32_t run = eq != nullptr ? static_cast<int32_t>(static_cast<const char*>(eq) - bytes) - i
                                      : length - i;
    out.Append(bytes + i, run);
    i += run;
    if (i >= length) break;
    if (i + 1 >= length) {  // a final '=' stays
      out.AppendChar('=');
      break;
    }
    const char d = bytes[i + 1];
    if (ascii::IsHexDigit(d)) {
      if (i + 2 < length) {
        const char e = bytes[i + 2];
        out.AppendChar(static_cast<char>((ascii::HexValue(d) << 4) | (ascii::IsHexDigit(e) ? ascii::HexValue(e) : 0)));
        i += 3;
      } else {
        i += 2;  // '=' and a last hex digit yield nothing
      }
    } else if (d == '\r') {
      i += (i + 2 < length && bytes[i + 2] == '\n') ? 3 : 2;
    } else if (d == '\n') {
      i += (i + 2 < length && bytes[i + 2] == '\r') ? 3 : 2;
    } else {
      out.AppendChar('=');
      out.AppendChar(d);
      i += 2;
    }
  }
}

}  // namespace mimetext

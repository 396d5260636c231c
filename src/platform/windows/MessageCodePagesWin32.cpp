// Code-page conversion of the message property store through the platform's converter
// (MultiByteToWideChar and WideCharToMultiByte; the POSIX build has its twin in posix/).
//
// Hostile input: the output is sized by the converter's own count before it writes; inputs
// beyond the converter's int range are refused. The UTF-16 code pages, which the converter
// does not take, are copied unit by unit within the input's length.
#include <windows.h>

#include <climits>
#include <string>

#include "platform/CodePageConverter.h"
#include "platform/MessageCodePages.h"

namespace MessageCodePages {
namespace {

constexpr int kUtf16Le = 1200;
constexpr int kUtf16Be = 1201;
constexpr char16_t kReplacement = 0xFFFD;

// UTF-16 bytes in either order: an odd last byte fails a strict conversion, else it is U+FFFD.
bool Utf16Units(bool bigEndian, const char* bytes, size_t length, std::u16string* out,
                bool strict) {
  if (strict && length % 2 != 0) return false;
  out->reserve(length / 2 + 1);
  for (size_t i = 0; i + 1 < length; i += 2) {
    const uint8_t first = static_cast<uint8_t>(bytes[i]);
    const uint8_t second = static_cast<uint8_t>(bytes[i + 1]);
    out->push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  if (length % 2 != 0) out->push_back(kReplacement);
  return true;
}

}  // namespace

bool ConvertToUtf16(int codePage, const char* bytes, size_t length, std::u16string* out,
                    bool strict) {
  if (codePage == kUtf16Le || codePage == kUtf16Be)
    return Utf16Units(codePage == kUtf16Be, bytes, length, out, strict);
  if (length > static_cast<size_t>(INT_MAX)) return false;
  const UINT cp = static_cast<UINT>(codePage);
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int n = MultiByteToWideChar(cp, flags, bytes, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(cp, flags, bytes, static_cast<int>(length),
                             reinterpret_cast<wchar_t*>(out->data()), n) == n;
}

bool ConvertFromUtf16(int codePage, const std::u16string& text, std::string* out) {
  if (codePage == kUtf16Le || codePage == kUtf16Be) {
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      out->push_back(codePage == kUtf16Be ? high : low);
      out->push_back(codePage == kUtf16Be ? low : high);
    }
    return true;
  }
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  const UINT cp = static_cast<UINT>(codePage);
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // Characters the code page lacks become '?' (the converter's default character); the
  // Unicode code pages take no default character.
  const char* fallback = cp == CP_UTF7 || cp == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(cp, 0, wide, length, nullptr, 0, fallback, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(cp, 0, wide, length, out->data(), n, fallback, nullptr) == n;
}

}  // namespace MessageCodePages

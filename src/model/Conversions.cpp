// Charset conversions of the Utils collection.
//
// Hostile input: every conversion writes into a work area of fixed size (the constants of
// Conversions.h), allocated once per call; a text that does not fit is cut at a character
// boundary. A body in an unknown charset is read as ISO-8859-1 rather than refused.
#include "model/Conversions.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "model/AsciiClass.h"
#include "model/QrvCodePage.h"
#include "model/QrvLocaleMaps.h"
#include "model/UnicodeConvert.h"

namespace {

constexpr int kDumpBytes = 50;             // input bytes shown in a conversion error
constexpr int32_t kStackUtf16Units = 750;  // 1,500-byte stack area for short texts
constexpr int kIso2022JpCodePage = 50220;  // the converter's name for ISO-2022-JP
constexpr int kShiftJisCodePage = 932;
constexpr int32_t kSpareUnits = 16;        // room beyond one unit per byte (see below)

// A null error pointer is allowed everywhere; the text is then dropped.
void SetError(QrvString* error, const char* text) {
  if (error != nullptr) error->Assign(text);
}

// ", numBytesIn=N, HexDumpOfFirstFiftyBytesToConvert=41 42 …"
void AppendDump(QrvString& text, const char* bytes, int32_t length) {
  text.Append(", numBytesIn=");
  text.AppendInt(static_cast<int>(length));
  text.Append(", HexDumpOfFirstFiftyBytesToConvert=");
  // The count shown is the full input length, while at most the first 50 bytes are dumped, each as
  // two uppercase hex digits and a space; "XX " plus its terminator fits the 4-byte buffer.
  int n = length < kDumpBytes ? length : kDumpBytes;
  for (int i = 0; i < n; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[i]));
    text.Append(hex);
  }
}

// ASCII-only lowering keeps charset comparisons independent of the C locale.
std::string Lower(const char* text) {
  std::string s(text);
  for (char& c : s)
    c = ascii::ToLower(c);
  return s;
}

// Work area allocated without throwing; null when memory is short.
template <typename T>
std::unique_ptr<T[]> Allocate(size_t n) {
  // The nothrow form turns a failed allocation into null, which callers report as an error result
  // instead of an exception.
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Reads one hexword group of four characters with "%x"; false when it holds no number.
bool ReadGroup(const char* p, uint16_t* unit) {
  // Copies exactly four characters so "%x" cannot run into the following '_' or group; the value
  // is what "%x" reads from the front of those four.
  char group[5] = {p[0], p[1], p[2], p[3], '\0'};
  unsigned int value = 0;
  if (std::sscanf(group, "%x", &value) != 1) return false;
  *unit = static_cast<uint16_t>(value);
  return true;
}

bool BadHexword(const char* text, int32_t pos, QrvUtf16String* out, QrvString* error) {
  // Clearing drops the units already appended, so a failed parse never returns a partial text; the
  // error shows the text from the failing position to its end.
  out->Clear();
  if (error != nullptr) {
    error->Assign("ERROR: bad str at: ");
    error->Append(text + pos);
  }
  return false;
}

}  // namespace

namespace Utils {

bool ConvertBufInCharsetToUtf8(const char* charset, const char* bytes, int32_t length,
                               QrvString* out, QrvString* error) {
  // Both outputs are cleared first, so every false return leaves them empty or holding the error
  // alone.
  if (out != nullptr) out->Clear();
  if (error != nullptr) error->Clear();
  if (charset == nullptr || bytes == nullptr || out == nullptr || length <= 0) return false;

  std::string lower = Lower(charset);
  // Any charset name containing both "utf" and '8', such as "utf-8" or "utf8", is taken as UTF-8.
  if (lower == "us-ascii" ||
      (lower.find("utf") != std::string::npos && lower.find('8') != std::string::npos)) {
    // Taken as they are (not validated), without zero bytes, cut to the work area.
    int32_t n = length < kCharsetMaxPassThrough ? length : kCharsetMaxPassThrough;
    // Without zero bytes the first n bytes are assigned directly; otherwise only the non-zero
    // bytes are kept, so "a\0b" becomes "ab".
    if (std::memchr(bytes, 0, static_cast<size_t>(n)) == nullptr) return out->Assign(bytes, n);
    std::string kept;
    kept.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      if (bytes[i] != '\0') kept.push_back(bytes[i]);
    return out->Assign(kept.data(), static_cast<int32_t>(kept.size()));
  }
  if (lower == "iso-8859-1" || lower == "iso_8859-1") return out->AppendLatin1AsUtf8(bytes, length);

  int codePage = charsetToCodePage(charset);
  // An unknown charset falls back to the ISO-8859-1 code page; only when even that lookup fails is
  // the call refused.
  if (codePage <= 0) codePage = charsetToCodePage("ISO-8859-1");
  if (codePage <= 0) {
    if (error != nullptr) {
      error->Assign("ERROR: Utils::ConvertBufInCharsetToUtf8 could not find codepage for charset: ");
      error->Append(charset);
    }
    return false;
  }
  // The areas are the fixed sizes, or less when the input cannot fill them: a decoder
  // gives at most one unit per input byte (a pair needs four bytes), plus a few for a
  // replacement at the end and a stateful decoder's flush; a unit needs at most 3 bytes.
  int32_t unitRoom = length < kCharsetMaxUtf16Units - kSpareUnits ? length + kSpareUnits
                                                                  : kCharsetMaxUtf16Units;
  // Example: length 100 gives 116 units and 348 bytes. Comparing before adding keeps length plus
  // 16 from overflowing for a very long input.
  int32_t byteRoom = unitRoom < kCharsetMaxUtf8Bytes / 3 ? 3 * unitRoom : kCharsetMaxUtf8Bytes;
  auto units = Allocate<uint16_t>(static_cast<size_t>(unitRoom));
  auto utf8 = Allocate<char>(static_cast<size_t>(byteRoom));
  if (!units || !utf8) {
    SetError(error, "ERROR: ConvertBufInCharsetToUtf8 failed malloc tmp space");
    return false;
  }
  // When the lookup returns the Shift-JIS page for the name "iso-2022-jp", the converter is given
  // its ISO-2022-JP number instead.
  if (codePage == kShiftJisCodePage && lower == "iso-2022-jp") codePage = kIso2022JpCodePage;

  int32_t unitCount =
      QrvCodePage::ToUtf16(codePage, bytes, length, units.get(), unitRoom);
  if (unitCount <= 0) {
    if (error != nullptr) {
      error->Assign("ERROR: MultiByteToWideChar failed to convert charset: ");
      error->Append(charset);
      error->Append(", codepage: ");
      error->AppendInt(codePage);
      AppendDump(*error, bytes, length);
    }
    return false;
  }
  int32_t written = 0;
  QrvUnicode::Result r = QrvUnicode::Utf16ToUtf8(units.get(), unitCount, utf8.get(), byteRoom,
                                                 nullptr, &written);
  // A full target still succeeds, keeping the written bytes, so an over-long text comes back cut
  // rather than refused.
  if (r != QrvUnicode::kOk && r != QrvUnicode::kTargetExhausted) {
    if (error != nullptr) {
      error->Assign("ERROR: ConvertUTF16toUTF8 failed to convert UTF16 to UTF8 for charset: ");
      error->Append(charset);
      AppendDump(*error, bytes, length);
    }
    return false;
  }
  return out->Assign(utf8.get(), written);
}

// Converts in two steps through UTF-8, so it inherits the first step's pass-through, ISO-8859-1
// fallback and size limits; each failure carries the inner step's message.
bool ConvertBufInCharsetToUtf16(const char* charset, const char* bytes, int32_t length,
                                QrvUtf16String* out, QrvString* error) {
  if (error != nullptr) error->Clear();
  if (out == nullptr) {
    SetError(error, "ERROR: Utils::ConvertBufInCharsetToUtf16, bad NULL retStr arg");
    return false;
  }
  out->Clear();
  QrvString utf8, inner;
  if (!ConvertBufInCharsetToUtf8(charset, bytes, length, &utf8, &inner)) {
    if (error != nullptr) {
      error->Assign("ERROR: Utils::ConvertBufInCharsetToUtf16, failed to utf8: ");
      error->Append(inner);
    }
    return false;
  }
  // The inner message is reset so the second step's text does not follow the first's.
  inner.Clear();
  if (!ConvertUtf8QrvStringToUtf16(&utf8, out, &inner)) {
    out->Clear();
    if (error != nullptr) {
      error->Assign("ERROR: Utils::ConvertBufInCharsetToUtf16, failed utf8-utf16: ");
      error->Append(inner);
    }
    return false;
  }
  return true;
}

bool ConvertUtf8QrvStringToUtf16(const QrvString* src, QrvUtf16String* out, QrvString* error) {
  if (error != nullptr) error->Clear();
  if (src == nullptr || out == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf8QrvStringToUtf16, NULL src arg");
    return false;
  }
  out->Clear();
  int32_t n = src->Length();
  // An empty source succeeds with an empty output.
  if (n == 0) return true;
  // A UTF-8 text of n bytes never needs more than n units.
  int32_t room = n < kUtf8ToUtf16MaxUnits ? n : kUtf8ToUtf16MaxUnits;
  uint16_t stackArea[kStackUtf16Units];
  std::unique_ptr<uint16_t[]> heapArea;
  uint16_t* area = stackArea;
  // Texts of up to 750 units use the stack area; example: 2,000 bytes need a 2,000-unit heap area
  // (if under the limit).
  if (room > kStackUtf16Units) {
    heapArea = Allocate<uint16_t>(static_cast<size_t>(room));
    if (!heapArea) {
      SetError(error, "ERROR Utils::ConvertUtf8QrvStringToUtf16, could not malloc tmp");
      return false;
    }
    area = heapArea.get();
  }
  int32_t written = 0;
  QrvUnicode::Result r = QrvUnicode::Utf8ToUtf16(src->CStr(), n, area, room, nullptr, &written);
  if (r == QrvUnicode::kOk || r == QrvUnicode::kTargetExhausted) return out->Assign(area, written);

  // Not UTF-8: read every byte as ISO-8859-1 and still report success.
  for (int32_t i = 0; i < room; ++i) area[i] = static_cast<unsigned char>(src->CStr()[i]);
  SetError(error,
           "ERROR Utils::ConvertUtf8QrvStringToUtf16, ConvertUTF8toUTF16 failed on invalid sequence");
  return out->Assign(area, room);
}

bool ConvertUtf16QrvStringToUtf8(const QrvUtf16String* src, QrvString* out, QrvString* error) {
  if (error != nullptr) error->Clear();
  if (src == nullptr || out == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf16QrvStringToUtf8, NULL src arg");
    return false;
  }
  out->Clear();
  int32_t units = src->CharCount();
  if (units == 0) return true;
  // Three bytes per unit at most (a surrogate pair gives four for two units).
  int64_t need = 3 * static_cast<int64_t>(units);
  int32_t room = need < kUtf16ToUtf8MaxBytes ? static_cast<int32_t>(need) : kUtf16ToUtf8MaxBytes;
  char stackArea[2 * kStackUtf16Units];
  std::unique_ptr<char[]> heapArea;
  char* area = stackArea;
  if (room > static_cast<int32_t>(sizeof stackArea)) {
    heapArea = Allocate<char>(static_cast<size_t>(room));
    if (!heapArea) {
      SetError(error, "ERROR Utils::ConvertUtf16QrvStringToUtf8, could not malloc tmp");
      return false;
    }
    area = heapArea.get();
  }
  int32_t written = 0;
  QrvUnicode::Result r = QrvUnicode::Utf16ToUtf8(src->Buffer(), units, area, room, nullptr, &written);
  if (r != QrvUnicode::kOk && r != QrvUnicode::kTargetExhausted) {
    SetError(error, "ERROR Utils::ConvertUtf16QrvStringToUtf8, ConvertUTF16toUTF8 failed");
    return false;
  }
  return out->Assign(area, written);
}

bool ConvertUtf8QrvStringToIso8859_1(const QrvString* src, QrvString* dst, QrvString* error) {
  if (error != nullptr) error->Clear();
  if (src == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf8QrvStringToIso8859_1, invalid NULL src arg");
    return false;
  }
  if (dst == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf8QrvStringToIso8859_1, invalid NULL dst arg");
    return false;
  }
  dst->Clear();
  if (src->IsEmpty()) return true;
  // Empty input succeeds with an empty output without calling the conversion.
  return dst->AppendUtf8AsLatin1(src->CStr(), src->Length());
}

bool ConvertUtf16QrvStringToIso8859_1(const QrvUtf16String* src, QrvString* dst,
                                      QrvString* error) {
  if (error != nullptr) error->Clear();
  if (src == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf16QrvStringToIso8859_1, invalid NULL src arg");
    return false;
  }
  if (dst == nullptr) {
    SetError(error, "ERROR Utils::ConvertUtf16QrvStringToIso8859_1, invalid NULL dst arg");
    return false;
  }
  dst->Clear();
  int32_t n = src->CharCount();
  if (n == 0) return true;
  std::string bytes(static_cast<size_t>(n), ' ');
  const uint16_t* units = src->Buffer();
  for (int32_t i = 0; i < n; ++i)
    if (units[i] < 256) bytes[static_cast<size_t>(i)] = static_cast<char>(units[i]);
  return dst->Assign(bytes.data(), n);
}

// Reads groups of four hex characters separated by '_': "0041_0042" gives units 0x41 and 0x42. A
// trailing piece shorter than four after a '_', as in "0041_00", is ignored.
bool ConvertHexwordQrvStringToUtf16(const QrvString* hexword, QrvUtf16String* out,
                                    QrvString* error) {
  if (error != nullptr) error->Clear();
  if (hexword == nullptr || out == nullptr) {
    SetError(error, "ERROR Utils::ConvertHexwordQrvStringToUtf16, NULL src arg");
    return false;
  }
  out->Clear();
  const char* text = hexword->CStr();
  int32_t len = static_cast<int32_t>(std::strlen(text));
  if (len < 4) {
    SetError(error, "ERROR: hexword must be at least 4 bytes long");
    return false;
  }
  // Checking the fifth byte up front rejects a text with no separator at all before any unit is
  // read.
  if (len > 4 && text[4] != '_') {
    SetError(error, "ERROR: 5th byte of hexword must be '_'");
    return false;
  }
  int32_t pos = 0;
  while (len - pos >= 4) {
    uint16_t unit = 0;
    if (!ReadGroup(text + pos, &unit)) return BadHexword(text, pos, out, error);
    out->AppendChar(unit);
    pos += 4;
    if (pos == len) break;
    if (text[pos] != '_') return BadHexword(text, pos, out, error);
    ++pos;
  }
  return true;
}

// Reads '_'-led groups: "_0041_0042" gives 0x41 and 0x42; a trailing group shorter than four
// characters, as in "_0041_00", ends the text without error.
bool ConvertHexwordCharStringToUtf16(const char* hexword, QrvUtf16String* out, QrvString* error) {
  if (error != nullptr) error->Clear();
  if (hexword == nullptr || out == nullptr) {
    SetError(error, "ERROR Utils::ConvertHexwordCharStringToUtf16, NULL src arg");
    return false;
  }
  out->Clear();
  int32_t len = static_cast<int32_t>(std::strlen(hexword));
  if (len < 5) {
    SetError(error, "ERROR: hexword must be at least 5 bytes long");
    return false;
  }
  if (hexword[0] != '_') {
    SetError(error, "ERROR: 1st byte of hexword must be '_'");
    return false;
  }
  int32_t pos = 0;
  while (pos < len) {
    // Each group must begin with '_'; any other byte where a separator belongs fails the whole
    // text.
    if (hexword[pos] != '_') return BadHexword(hexword, pos, out, error);
    ++pos;
    if (len - pos < 4) break;  // an incomplete trailing group ends the text
    uint16_t unit = 0;
    if (!ReadGroup(hexword + pos, &unit)) return BadHexword(hexword, pos, out, error);
    out->AppendChar(unit);
    pos += 4;
  }
  return true;
}

// Writes four lowercase hex digits per unit joined by '_', the form ConvertHexwordQrvStringToUtf16
// reads; an empty input gives an empty output and true.
bool convertUtf16ToHexword(const QrvUtf16String* in, QrvString* out) {
  if (in == nullptr || out == nullptr) return false;
  out->Clear();
  const uint16_t* units = in->Buffer();
  for (int32_t i = 0; i < in->CharCount(); ++i) {
    char group[6];
    std::snprintf(group, sizeof group, "%04x", static_cast<unsigned>(units[i]));
    if (i > 0) out->AppendChar('_');
    out->Append(group);
  }
  return true;
}

}  // namespace Utils

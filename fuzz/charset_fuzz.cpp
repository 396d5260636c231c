// Charset conversions of arbitrary bytes under arbitrary names. The input is a charset
// name, a newline, then the bytes; a name of one digit picks one of the common charsets.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Conversions.h"
#include "model/QrvLocaleMaps.h"

namespace {
// The ten names are indexed by a one-digit input name, so "3" followed by a newline picks
// "GB18030" and any other name is passed through unchanged.
const char* const kCharsets[] = {"utf-8",     "iso-2022-jp", "Shift_JIS", "GB18030", "big5",
                                 "utf-16",    "UTF-7",       "euc-kr",    "koi8-r",  "windows-1252"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 1 MiB are skipped before any conversion runs.
  if (size > 1 << 20) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  // Without a newline there is no name to split off, so the input is dropped.
  if (nl == std::string::npos) return 0;
  std::string name = input.substr(0, nl);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') name = kCharsets[name[0] - '0'];
  std::string body = input.substr(nl + 1);
  int32_t n = static_cast<int32_t>(body.size());

  QrvString utf8, error;
  // The chained conversions run only when the named charset accepted the body, and the UTF-8
  // result must stay within kCharsetMaxUtf8Bytes.
  if (Utils::ConvertBufInCharsetToUtf8(name.c_str(), body.data(), n, &utf8, &error)) {
    if (utf8.Length() > Utils::kCharsetMaxUtf8Bytes) std::abort();
    QrvUtf16String utf16;
    Utils::ConvertUtf8QrvStringToUtf16(&utf8, &utf16, &error);
    QrvString back, latin1;
    Utils::ConvertUtf16QrvStringToUtf8(&utf16, &back, &error);
    Utils::ConvertUtf16QrvStringToIso8859_1(&utf16, &latin1, &error);
    Utils::ConvertUtf8QrvStringToIso8859_1(&utf8, &latin1, &error);
    QrvString hex;
    Utils::convertUtf16ToHexword(&utf16, &hex);
    QrvUtf16String again;
    // The hexword round trip must succeed whenever there are UTF-16 characters; an empty string
    // may fail it.
    if (!Utils::ConvertHexwordQrvStringToUtf16(&hex, &again, &error) && utf16.CharCount() > 0)
      std::abort();
  }
  QrvUtf16String direct;
  // Runs whether or not the UTF-8 conversion succeeded, so unknown names reach this path too.
  Utils::ConvertBufInCharsetToUtf16(name.c_str(), body.data(), n, &direct, &error);
  QrvUtf16String fromHex;
  // Through c_str the hexword reader sees the body only up to its first zero byte.
  Utils::ConvertHexwordCharStringToUtf16(body.c_str(), &fromHex, &error);
  charsetToCodePage(name.c_str());
  return 0;
}

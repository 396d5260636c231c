// Base64 decoding of arbitrary text, encoding round trips, quoted-printable encoding,
// XML unescaping and percent encoding of arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/TransferEncodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  int32_t n = static_cast<int32_t>(size);

  char* block = nullptr;
  int32_t len = 0;
  if (Utils::base64Decode(bytes, n, &block, &len)) {
    if (len > 3 * (n / 4) || block[len] != '\0') std::abort();
    std::free(block);
  }
  for (bool noBreaks : {false, true}) {
    QrvString encoded, decoded;
    if (!Utils::base64Encode(bytes, n, &encoded, noBreaks)) std::abort();
    if (!Utils::base64Decode(encoded.CStr(), encoded.Length(), &decoded)) std::abort();
    if (decoded.Length() != n || std::memcmp(decoded.CStr(), bytes, size) != 0) std::abort();
  }

  QrvString qp;
  if (!Utils::quotedPrintableEncode(bytes, n, &qp)) std::abort();
  for (int32_t i = 0; i < qp.Length(); ++i) {
    unsigned char c = static_cast<unsigned char>(qp.CStr()[i]);
    if (c > 0x7E || c == '@' || c == '`' || (c < 0x20 && c != '\t' && c != '\r' && c != '\n'))
      std::abort();  // only printable ASCII and line breaks leave the encoder
  }

  std::string text(bytes, size);  // zero-terminated forms stop at the first zero byte
  QrvString out;
  Utils::xmlUnescape(text.c_str(), &out);
  Utils::xmlUnescape(bytes, n, &out);
  Utils::xmlEscape(text.c_str(), &out);
  out.Clear();
  Utils::urlEncode(text.c_str(), &out);
  return 0;
}

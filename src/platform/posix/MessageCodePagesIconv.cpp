// Code-page conversion of the message property store through glibc iconv (the Windows build
// has its twin in windows/).
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/CodePageConverter.h"
#include "platform/MessageCodePages.h"

namespace MessageCodePages {
namespace {

// RAII for one iconv descriptor.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (Ok()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

constexpr size_t kChunk = 4096;  // output is produced in pieces of this size

// Runs iconv over the whole input. On an invalid or incomplete sequence: strict fails,
// otherwise onBad is appended to the output and `skip` input bytes are passed over.
bool RunIconv(Iconv& cv, const char* in, size_t inLength, std::string* out, bool strict,
              const char* onBad, size_t onBadLength, size_t skip) {
  char* inPtr = const_cast<char*>(in);
  size_t inLeft = inLength;
  char buffer[kChunk];
  while (true) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = inLeft > 0 ? iconv(cv.Get(), &inPtr, &inLeft, &outPtr, &outLeft)
                           : iconv(cv.Get(), nullptr, nullptr, &outPtr, &outLeft);
    out->append(buffer, outPtr - buffer);
    if (rc != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush any shift state (ISO-2022, UTF-7) once the input is consumed.
        outPtr = buffer;
        outLeft = sizeof buffer;
        iconv(cv.Get(), nullptr, nullptr, &outPtr, &outLeft);
        out->append(buffer, outPtr - buffer);
        return true;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    if (strict) return false;
    out->append(onBad, onBadLength);
    size_t step = skip < inLeft ? skip : inLeft;
    inPtr += step;
    inLeft -= step;
    if (inLeft == 0) return true;
  }
}

}  // namespace

bool ConvertToUtf16(int codePage, const char* bytes, size_t length, std::u16string* out,
                    bool strict) {
  Iconv cv("UTF-16LE", IconvName(codePage));
  if (!cv.Ok()) return false;
  static const char kReplacement[] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
  std::string wide;
  if (!RunIconv(cv, bytes, length, &wide, strict, kReplacement, 2, 1)) return false;
  out->resize(wide.size() / 2);
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = static_cast<char16_t>(static_cast<uint8_t>(wide[2 * i]) |
                                      (static_cast<uint8_t>(wide[2 * i + 1]) << 8));
  return true;
}

bool ConvertFromUtf16(int codePage, const std::u16string& text, std::string* out) {
  Iconv cv(IconvName(codePage), "UTF-16LE");
  if (!cv.Ok()) return false;
  std::string wide(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    wide[2 * i] = static_cast<char>(text[i] & 0xFF);
    wide[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return RunIconv(cv, wide.data(), wide.size(), out, false, "?", 1, 2);
}

}  // namespace MessageCodePages

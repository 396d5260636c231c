// RFC 2047 subject decoding.
//
// Hostile input: encoded words are found left to right with bounded searches that never go
// back, so the work is linear in the subject; a Q-encoded word decodes to at most
// kMaxQDecoded + 1 bytes.
#include "model/QrvMimeUtil.h"

#include <cstdlib>
#include <cstring>

#include "model/AsciiClass.h"
#include "model/Conversions.h"
#include "model/MimeText.h"
#include "model/TransferEncodings.h"

namespace {

constexpr int32_t kQBlockSize = 10000;  // the Q decoder's output block
constexpr int32_t kMaxQDecoded = 500;   // the Q decoder stops once more bytes than this are out

bool IsOnlyWhite(const char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!ascii::IsMailBlank(p[i])) return false;
  return true;
}

// Text between encoded words: kept, except that a piece holding a line break is dropped
// when it is only white space (folding between two words) and otherwise loses its CR/LF.
void AppendBetween(const char* p, int32_t n, QrvString& out) {
  if (n <= 0) return;
  if (std::memchr(p, '\n', n) == nullptr) {
    out.Append(p, n);
    return;
  }
  if (IsOnlyWhite(p, n)) return;
  for (int32_t i = 0; i < n; ++i)
    if (p[i] != '\r' && p[i] != '\n') out.AppendChar(p[i]);
}

// Decodes one well-formed word; false when its bytes do not convert to anything.
bool DecodeWord(const QrvString& charset, char encoding, const char* text, int32_t n,
                QrvString& out) {
  QrvString bytes;
  if (encoding == 'B' || encoding == 'b') {
    Utils::base64Decode(text, n, &bytes);
  } else {
    char* block = nullptr;
    int32_t count = 0;
    if (!QrvMimeUtil::DecodeQmodeSubjectLine(text, n, &block, &count)) return false;
    bytes.Assign(block, count);
    std::free(block);
  }
  QrvString utf8;
  if (!Utils::ConvertBufInCharsetToUtf8(charset.CStr(), bytes.CStr(), bytes.Length(), &utf8) ||
      utf8.IsEmpty())
    return false;
  out.Append(utf8);
  return true;
}

// Processes the encoded words of a subject that holds "=?".
void DecodeWords(const char* p, int32_t n, QrvString& out) {
  int32_t pos = 0;
  while (pos < n) {
    const int32_t start = mimetext::Find(p, n, "=?", pos);
    if (start < 0) break;
    // Where the word would end: the first "?=" after its text starts. A word without one
    // (and everything after it) is copied as it is.
    const int32_t q1 = mimetext::Find(p, n, "?", start + 2);
    const int32_t textStart = q1 + 3;
    const bool shaped = q1 > start + 2 && q1 + 2 < n && p[q1 + 2] == '?' &&
                        std::strchr("BbQq", p[q1 + 1]) != nullptr && p[q1 + 1] != '\0';
    const int32_t close = mimetext::Find(p, n, "?=", shaped ? textStart : start + 2);
    if (close < 0) break;
    AppendBetween(p + pos, start - pos, out);
    const int32_t end = close + 2;
    bool decoded = false;
    if (shaped && close > textStart) {
      const QrvString charset(p + start + 2, q1 - start - 2);
      decoded = DecodeWord(charset, p[q1 + 1], p + textStart, close - textStart, out);
    }
    if (!decoded) out.Append(p + start, end - start);
    pos = end;
  }
  if (pos < n) out.Append(p + pos, n - pos);
}

}  // namespace

void QrvMimeUtil::DecodeSubjectLine(const char* subject, QrvString& out) {
  DecodeSubjectLine(subject, subject == nullptr ? 0 : static_cast<int32_t>(std::strlen(subject)),
                    out);
}

void QrvMimeUtil::DecodeSubjectLine(const char* subject, int32_t length, QrvString& out) {
  out.Clear();
  if (subject == nullptr || length <= 0) return;
  if (mimetext::Find(subject, length, "=?") < 0) {
    if (mimetext::Find(subject, length, "$B") >= 0 && mimetext::Find(subject, length, "(B") >= 0) {
      decodeIso2022JpRuns(subject, length, out);
    } else {
      out.Assign(subject, length);
    }
  } else {
    DecodeWords(subject, length, out);
    if (out.IsEmpty()) out.Assign(subject, length);
  }
  char* p = out.Buffer();
  for (int32_t i = 0; p != nullptr && i < out.Length(); ++i)
    if (p[i] == '\t' || p[i] == '\r' || p[i] == '\n') p[i] = ' ';
}

bool QrvMimeUtil::DecodeQmodeSubjectLine(const char* text, int32_t length, char** outBytes,
                                         int32_t* outCount) {
  if (outBytes != nullptr) *outBytes = nullptr;
  if (outCount != nullptr) *outCount = 0;
  if (outBytes == nullptr || outCount == nullptr) return false;
  char* block = static_cast<char*>(std::malloc(kQBlockSize));
  if (block == nullptr) return false;  // "ERROR: QrvMimeUtil::DecodeQmodeSubjectLine, malloc failed"
  int32_t count = 0;
  bool copying = false;  // after "?=" every byte is copied as it is
  for (int32_t i = 0; text != nullptr && i < length && count <= kMaxQDecoded; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (copying) {
      block[count++] = static_cast<char>(c);
      continue;
    }
    if (c == '\r' || c == '\n') break;
    if (c == '=') {
      if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n')) break;
      if (i + 2 < length && ascii::IsHexDigit(text[i + 1]) && ascii::IsHexDigit(text[i + 2])) {
        const int value = (ascii::HexValue(text[i + 1]) << 4) | ascii::HexValue(text[i + 2]);
        if (value != 0) block[count++] = static_cast<char>(value);
        i += 2;
      }
      continue;  // '=' before anything else is dropped
    }
    if (c == '?' && i + 1 < length && text[i + 1] == '=') {
      copying = true;  // the "?=" itself is not copied
      ++i;
      continue;
    }
    if (c == '_') {
      block[count++] = ' ';
    } else if (c >= 0x20 && c <= 0x7E) {
      block[count++] = static_cast<char>(c);
    }
  }
  *outBytes = block;
  *outCount = count;
  return true;
}

void decodeIso2022JpRuns(const char* subject, int32_t length, QrvString& out) {
  out.Clear();
  if (subject == nullptr || length <= 0) return;
  auto copyPlain = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      const unsigned char c = static_cast<unsigned char>(subject[i]);
      out.AppendChar(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
  };
  int32_t pos = 0;
  while (pos < length) {
    const int32_t open = mimetext::Find(subject, length, "\x1b$B", pos);
    if (open < 0) break;
    const int32_t close = mimetext::Find(subject, length, "\x1b(B", open + 3);
    if (close < 0) break;
    copyPlain(pos, open);
    const int32_t end = close + 3;
    QrvString utf8;
    if (Utils::ConvertBufInCharsetToUtf8("iso-2022-jp", subject + open, end - open, &utf8)) {
      out.Append(utf8);
    } else {
      out.Append("???");
    }
    pos = end;
  }
  copyPlain(pos, length);
}

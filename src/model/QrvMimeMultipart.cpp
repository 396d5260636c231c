// QrvMimeMultipart: lazy splitting at delimiter lines, serialisation and building.
//
// Hostile input: the split is one pass over the raw text; a delimiter is compared only at
// the start of a line and the comparison stops at the first differing byte, and the
// boundary is bounded (kMaxBoundaryLength), so the work is linear in the text. The number
// of parts is bounded (kMaxParts) so that a text of tiny parts cannot turn a few megabytes
// into millions of objects.
#include "model/QrvMimeMultipart.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "model/MimeText.h"
#include "model/QrvMimeBodyPart.h"

namespace {

// RFC 2046 allows 70 bytes; a longer "boundary" parameter is kept for serialisation but
// not searched for, so the comparison at each line start stays short.
constexpr int32_t kMaxBoundaryLength = 1000;
// Parts made from one multipart text; past this the rest of the text is the last part.
constexpr int32_t kMaxParts = 10000;

std::atomic<int32_t> g_builtCount{0};

}  // namespace

QrvMimeMultipart::QrvMimeMultipart(const char* subtype) {
  const int32_t counter = g_builtCount.fetch_add(1, std::memory_order_relaxed);
  char boundary[96];
  std::snprintf(boundary, sizeof(boundary), "; boundary=\"__%ld.%d.QrvMimeMail__\"",
                static_cast<long>(static_cast<int32_t>(std::time(nullptr))), counter);
  m_contentType.Assign("multipart/");
  m_contentType.Append(subtype == nullptr ? "mixed" : subtype);
  m_contentType.Append(boundary);
}

QrvMimeMultipart::QrvMimeMultipart(QrvMimeBodyPart* owner, const char* contentType,
                                   const char* text, int32_t length)
    : m_owner(owner), m_contentType(contentType), m_fromText(true), m_needsParse(true) {
  if (text != nullptr && length > 0) m_rawText.Assign(text, length);
}

QrvMimeMultipart::~QrvMimeMultipart() = default;

int32_t QrvMimeMultipart::BuiltCount() { return g_builtCount.load(std::memory_order_relaxed); }

QrvString QrvMimeMultipart::getBoundary() const {
  QrvString boundary;
  mimetext::GetHeaderParameter(m_contentType, "boundary", boundary);
  return boundary;
}

void QrvMimeMultipart::addSegment(const char* text, int32_t length) {
  const int32_t depth = m_owner != nullptr ? m_owner->m_depth + 1 : 1;
  m_parts.Push(new QrvMimeBodyPart(text, length, depth));
}

namespace {

// The delimiter scan over one multipart text.
class DelimiterScan {
 public:
  DelimiterScan(const QrvString& text, const QrvString& boundary)
      : m_p(text.CStr()), m_n(text.Length()), m_b(boundary.CStr()), m_bn(boundary.Length()) {}

  // Calls onSegment(start, length, isPreamble) for each segment, in order.
  //
  // A delimiter is looked for at the start of every line: at each byte after a CR or an LF,
  // and at the start of the text, but not right after a delimiter line (a delimiter right
  // after another one is not recognised). Since a delimiter begins with '-', only the '-'
  // bytes are visited (memchr): a body without one is passed over in one call.
  template <class Fn>
  void Run(Fn onSegment, int32_t maxParts) {
    int32_t segStart = 0;
    bool seenDelimiter = false;
    int32_t parts = 0;
    int32_t from = 0;        // where the current search started
    bool fromIsLine = true;  // whether from itself counts as a line start
    int32_t i = 0;
    const bool searchable = m_bn <= kMaxBoundaryLength;
    while (searchable && parts + 1 < maxParts && i < m_n) {
      assert(i >= segStart);
      const void* dash = std::memchr(m_p + i, '-', static_cast<size_t>(m_n - i));
      if (dash == nullptr) break;
      i = static_cast<int32_t>(static_cast<const char*>(dash) - m_p);
      const bool lineStart =
          i == from ? fromIsLine : (m_p[i - 1] == '\r' || m_p[i - 1] == '\n');
      const int32_t after = lineStart ? MatchDelimiter(i) : -1;
      if (after < 0) {
        ++i;
        continue;
      }
      const int32_t segEnd = SegmentEnd(i, segStart);
      onSegment(segStart, segEnd - segStart, !seenDelimiter);
      if (seenDelimiter) ++parts;
      seenDelimiter = true;
      if (after + 1 < m_n && m_p[after] == '-' && m_p[after + 1] == '-') return;  // closing
      i = SkipLineBreak(after);
      segStart = i;
      from = i;
      fromIsLine = false;
    }
    // No closing delimiter: whatever follows the last delimiter is the final part.
    onSegment(segStart, m_n - segStart, false);
  }

 private:
  // Position after "--" + boundary at i when CR, LF or "--" follows; otherwise -1.
  int32_t MatchDelimiter(int32_t i) const {
    if (i + 2 + m_bn >= m_n) return -1;  // at least one byte must follow
    if (m_p[i] != '-' || m_p[i + 1] != '-') return -1;
    if (std::memcmp(m_p + i + 2, m_b, m_bn) != 0) return -1;
    const int32_t after = i + 2 + m_bn;
    const char c = m_p[after];
    if (c == '\r' || c == '\n') return after;
    if (c == '-' && after + 1 < m_n && m_p[after + 1] == '-') return after;
    return -1;
  }

  // The segment ends after the first byte of the line break before the delimiter line.
  int32_t SegmentEnd(int32_t lineBegin, int32_t segStart) const {
    int32_t end = lineBegin;
    if (lineBegin >= 2 && m_p[lineBegin - 1] == '\n' && m_p[lineBegin - 2] == '\r') end = lineBegin - 1;
    return end < segStart ? segStart : end;
  }

  // CR LF, LF CR, or a lone CR or LF after the delimiter.
  int32_t SkipLineBreak(int32_t i) const {
    if (i >= m_n) return i;
    const char c = m_p[i];
    if (i + 1 < m_n && ((c == '\r' && m_p[i + 1] == '\n') || (c == '\n' && m_p[i + 1] == '\r')))
      return i + 2;
    return i + 1;
  }

  const char* m_p;
  const int32_t m_n;
  const char* m_b;
  const int32_t m_bn;
};

}  // namespace

void QrvMimeMultipart::parseIfNeeded() {
  if (!m_needsParse) return;
  m_needsParse = false;
  const QrvString boundary = getBoundary();
  const char* p = m_rawText.CStr();
  DelimiterScan(m_rawText, boundary)
      .Run(
          [&](int32_t start, int32_t length, bool preamble) {
            if (preamble) {
              m_preamble.Assign(p + start, length);
            } else {
              addSegment(p + start, length);
            }
          },
          kMaxParts);
}

int32_t QrvMimeMultipart::getPartCount() {
  parseIfNeeded();
  return m_parts.Count();
}

QrvMimeBodyPart* QrvMimeMultipart::getPart(int32_t index) {
  parseIfNeeded();
  return m_parts.At(index);
}

bool QrvMimeMultipart::addPart(QrvMimeBodyPart* part, int32_t index) {
  if (part == nullptr) return false;
  parseIfNeeded();
  m_modified = true;
  const bool ok = (index < 0 || index >= m_parts.Count()) ? m_parts.Push(part)
                                                          : m_parts.InsertAt(part, index);
  if (!ok) delete part;
  return ok;
}

bool QrvMimeMultipart::removePart(int32_t index) {
  parseIfNeeded();
  if (index < 0 || index >= m_parts.Count()) return false;
  m_parts.RemoveRange(index, 1);
  m_modified = true;
  return true;
}

bool QrvMimeMultipart::removePart(QrvMimeBodyPart* part) {
  parseIfNeeded();
  for (int32_t i = 0; i < m_parts.Count(); ++i)
    if (m_parts.At(i) == part) return removePart(i);
  return false;
}

QrvMimeBodyPart* QrvMimeMultipart::findPartOfType(const char* type, int32_t from) {
  parseIfNeeded();
  for (int32_t i = from < 0 ? 0 : from; i < m_parts.Count(); ++i)
    if (m_parts.At(i)->isContentType(type)) return m_parts.At(i);
  return nullptr;
}

const QrvString& QrvMimeMultipart::getPreamble() {
  parseIfNeeded();
  return m_preamble;
}

void QrvMimeMultipart::writeTo(QrvString& out) {
  if (m_fromText && !m_modified) {
    out.Append(m_rawText);
    return;
  }
  parseIfNeeded();
  const QrvString boundary = getBoundary();
  out.Append("--");
  out.Append(boundary);
  for (int32_t i = 0; i < m_parts.Count(); ++i) {
    out.Append("\r\n");
    m_parts.At(i)->writeTo(out);
    out.Append("\r\n--");
    out.Append(boundary);
  }
  out.Append("--\r\n");
}

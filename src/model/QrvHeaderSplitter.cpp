// The header-splitting state machine.
//
// A field ends at a line break (CR LF, LF or a lone CR) that is not followed by a blank or
// a tab. Three habits of broken mailers are tolerated:
//  - "CR CR LF" line ends: a lone CR followed by another CR ends the header block, unless a
//    well-known field name starts a line in the next 49 bytes, in which case the second CR
//    is kept inside the current field;
//  - a lone CR inside a quoted display name of an address field (exactly one '"' so far)
//    does not end the field;
//  - a field cut off by the end of the input is still emitted.
#include "model/QrvHeaderSplitter.h"

#include <cassert>
#include <cstring>

#include "model/AsciiClass.h"
#include "model/MimeText.h"

namespace {

constexpr size_t kUsualFieldCount = 16;  // room reserved at once: most parts have fewer fields
constexpr int32_t kCrCrWindow = 49;     // bytes after a lone CR searched for a field name
constexpr int32_t kCrCrMinFollow = 52;  // the look-ahead runs only when this many follow

// Field names whose presence after "CR CR" shows that the header block goes on.
constexpr const char* kCrCrNames[] = {"date", "subject", "message-id", "reply-to",
                                      "mime-version", "to", "from"};
// Fields whose quoted display name may hold a lone CR.
struct FieldName {
  const char* text;
  int32_t length;
};
constexpr FieldName kAddressFields[] = {{"from", 4}, {"reply-to", 8}, {"to", 2},
                                        {"cc", 2},   {"bcc", 3},      {"sender", 6}};

bool IsAddressField(const char* name, int32_t length) {
  for (const FieldName& field : kAddressFields)
    if (field.length == length && mimetext::StartsWithNoCase(name, length, field.text)) return true;
  return false;
}

// True when LF + a known name + ": " occurs inside the window (lower-cased copy).
bool WindowShowsField(const char* window) {
  char lower[kCrCrWindow];
  for (int32_t i = 0; i < kCrCrWindow; ++i) lower[i] = ascii::ToLower(window[i]);
  for (int32_t i = 0; i < kCrCrWindow; ++i) {
    if (lower[i] != '\n') continue;
    for (const char* name : kCrCrNames) {
      const int32_t n = static_cast<int32_t>(std::strlen(name));
      if (i + 1 + n + 2 > kCrCrWindow) continue;
      if (std::memcmp(lower + i + 1, name, n) == 0 && lower[i + 1 + n] == ':' &&
          lower[i + 2 + n] == ' ')
        return true;
    }
  }
  return false;
}

class Splitter {
 public:
  Splitter(const char* p, int32_t n) : m_p(p), m_n(n) {}

  QrvHeaderSplit Run() {
    if (m_n <= 0) return std::move(m_out);
    if (m_p[0] == '\r' || m_p[0] == '\n') {  // an empty first line: no fields at all
      m_out.bodyStart = SkipLineBreak(0);
      return std::move(m_out);
    }
    m_out.lines.reserve(kUsualFieldCount);
    while (m_i < m_n && !m_done) {
      assert(m_i >= m_fieldStart);
      if (m_inName) {
        OnNameByte();
      } else {
        OnValueByte();
      }
    }
    if (!m_done) OnEnd();
    return std::move(m_out);
  }

 private:
  int32_t SkipLineBreak(int32_t i) const {
    if (m_p[i] == '\r' && i + 1 < m_n && m_p[i + 1] == '\n') return i + 2;
    return i + 1;
  }

  void Emit(int32_t end) { m_out.lines.push_back({m_fieldStart, end - m_fieldStart}); }

  void Finish(int32_t bodyStart) {
    m_out.bodyStart = bodyStart;
    m_done = true;
  }

  // The first CR or LF at or after i (m_n when none). The next LF and the next CR are
  // remembered and searched again only once passed, so each byte is searched at most once
  // per character: linear whatever the text holds. A CR is looked for only up to the next
  // LF (m_nextCr equal to m_nextLf then means none before it), so the header of a text with
  // LF line ends is not followed by a search through the whole body.
  int32_t NextLineBreak(int32_t i) {
    if (m_nextLf < i) m_nextLf = Find(i, m_n, '\n');
    if (m_nextCr < i) m_nextCr = Find(i, m_nextLf, '\r');
    return m_nextLf < m_nextCr ? m_nextLf : m_nextCr;
  }

  // The first c in [i, end), or end.
  int32_t Find(int32_t i, int32_t end, char c) const {
    const void* at = std::memchr(m_p + i, c, static_cast<size_t>(end - i));
    return at != nullptr ? static_cast<int32_t>(static_cast<const char*>(at) - m_p) : end;
  }

  // The field name runs to the first ':'; a line break before it ends the header block at
  // the start of this line, which then belongs to the body.
  void OnNameByte() {
    const int32_t i = Find(m_i, NextLineBreak(m_i), ':');
    m_i = i;
    if (m_i >= m_n) return;  // the end: OnEnd keeps the unfinished name as body text
    const char c = m_p[m_i];
    if (c == ':') {
      m_inName = false;
      m_quotes = 0;
      m_addressField = IsAddressField(m_p + m_fieldStart, m_i - m_fieldStart);
    } else if (c == '\r' || c == '\n') {
      Finish(m_fieldStart);
      return;
    }
    ++m_i;
  }

  void OnValueByte() {
    // The value up to the next line break, its quotes counted.
    const int32_t lineEnd = NextLineBreak(m_i);
    int32_t i = Find(m_i, lineEnd, '"');
    while (i < lineEnd) {
      ++m_quotes;
      i = Find(i + 1, lineEnd, '"');
    }
    m_i = i;
    if (m_i >= m_n) return;  // the end: OnEnd emits the field
    const char c = m_p[m_i];
    const int32_t brk = m_i;
    const bool loneCr = c == '\r' && !(m_i + 1 < m_n && m_p[m_i + 1] == '\n');
    m_i = SkipLineBreak(m_i);
    if (m_i >= m_n) return;  // the end: OnEnd emits the field
    const char next = m_p[m_i];
    if (next == ' ' || next == '\t') return;  // folded continuation line
    if (next == '\r' || next == '\n') {
      if (loneCr && next == '\r' && m_n - brk - 1 >= kCrCrMinFollow &&
          WindowShowsField(m_p + brk + 1)) {
        ++m_i;  // the second CR stays inside the field
        return;
      }
      Emit(m_i);
      Finish(SkipLineBreak(m_i));  // the body starts after the empty line
      return;
    }
    if (loneCr && m_addressField && m_quotes == 1) return;  // CR inside a quoted name
    Emit(m_i);
    m_fieldStart = m_i;
    m_inName = true;
  }

  void OnEnd() {
    if (m_inName) {
      // An unfinished name without a colon is body text.
      m_out.bodyStart = m_fieldStart;
    } else {
      Emit(m_n);
      m_out.bodyStart = m_n;
    }
  }

  const char* m_p;
  const int32_t m_n;
  int32_t m_i = 0;
  int32_t m_fieldStart = 0;
  bool m_inName = true;
  bool m_addressField = false;
  int32_t m_quotes = 0;
  int32_t m_nextLf = -1;  // the next LF at or after the last search start (m_n: none)
  int32_t m_nextCr = -1;  // the next CR before m_nextLf, or m_nextLf when there is none
  bool m_done = false;
  QrvHeaderSplit m_out;
};

}  // namespace

QrvHeaderSplit QrvSplitHeaders(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return QrvHeaderSplit();
  return Splitter(text, length).Run();
}

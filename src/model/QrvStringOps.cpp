// QrvString: searching, editing, pieces, case and cleaning, numbers and paths.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/QrvAlloc.h"
#include "model/AsciiClass.h"
#include "model/QrvString.h"
#include "model/QrvVector.h"

namespace {



bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Case-insensitive (ASCII) strstr.
const char* FindNoCaseIn(const char* haystack, const char* needle) {
  // Each start position is tried in turn. The inner loop advances while bytes match under
  // ascii::ToLower, so a full match leaves needle[i] on its terminator.
  for (const char* h = haystack; *h != 0; ++h) {
    size_t i = 0;
    while (needle[i] != 0 && h[i] != 0 && ascii::ToLower(h[i]) == ascii::ToLower(needle[i])) ++i;
    if (needle[i] == 0) return h;
    // Every later start is shorter still, so the scan stops without trying them.
    if (h[i] == 0) return nullptr;  // the rest is shorter than the needle
  }
  return nullptr;
}

// A heap copy of bytes that may lie inside a string about to be reallocated.
struct ScratchCopy {
  // Stays null when QrvMalloc fails; the callers here test it before use. The copy is
  // zero-terminated so it can be passed on as a C string.
  char* bytes = nullptr;
  ScratchCopy(const char* src, size_t n) {
    bytes = static_cast<char*>(QrvMalloc(n + 1));
    if (bytes != nullptr) {
      std::memcpy(bytes, src, n);
      bytes[n] = 0;
    }
  }
  ~ScratchCopy() { std::free(bytes); }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
};

}  // namespace

// ---- Search ----

int32_t QrvString::Find(char byte, int32_t from) const {
  if (from < 0 || from >= m_length) return -1;
  const char* hit = std::strchr(m_buffer + from, byte);
  if (hit == nullptr) return -1;
  auto pos = static_cast<int32_t>(hit - m_buffer);
  return pos < m_length ? pos : -1;  // a search for the zero byte finds no terminator
}

int32_t QrvString::Find(const char* text, int32_t from) const {
  // A null or empty needle, or an empty string, gives -1 rather than a match at from.
  if (text == nullptr || text[0] == 0 || m_length == 0) return -1;
  if (from < 0 || from >= m_length) return -1;
  const char* hit = std::strstr(m_buffer + from, text);
  return hit == nullptr ? -1 : static_cast<int32_t>(hit - m_buffer);
}

int32_t QrvString::Find(const QrvString& text, int32_t from) const {
  return Find(text.CStr(), from);
}

int32_t QrvString::FindNoCase(const char* text, int32_t from) const {
  // A negative start is clamped to 0 here, whereas Find rejects it.
  if (from < 0) from = 0;
  if (text == nullptr || text[0] == 0 || from >= m_length) return -1;
  const char* hit = FindNoCaseIn(m_buffer + from, text);
  return hit == nullptr ? -1 : static_cast<int32_t>(hit - m_buffer);
}

int32_t QrvString::FindNoCase(const QrvString& text, int32_t from) const {
  return FindNoCase(text.CStr(), from);
}

int32_t QrvString::FindLast(char byte) const {
  // The zero byte is refused because strrchr would find the terminator.
  if (m_length == 0 || byte == 0) return -1;
  const char* hit = std::strrchr(m_buffer, byte);
  return hit == nullptr ? -1 : static_cast<int32_t>(hit - m_buffer);
}

int32_t QrvString::FindLastBefore(char byte, int32_t pos) const {
  // A pos past the end starts at the last byte. A negative pos, or an empty string (pos becomes
  // -1), skips the loop.
  if (pos >= m_length) pos = m_length - 1;
  for (int32_t i = pos; i >= 0; --i)
    if (m_buffer[i] == byte) return i;
  return -1;
}

int32_t QrvString::FindAnyOf(const char* set, int32_t from) const {
  if (set == nullptr || set[0] == 0 || from < 0 || from >= m_length) return -1;
  // strcspn counts the bytes before the first member of set or the terminator, so landing on the
  // terminator means no hit. Example: "a;b" with set ";," from 0 gives 1.
  int32_t pos = from + static_cast<int32_t>(std::strcspn(m_buffer + from, set));
  return m_buffer[pos] != 0 ? pos : -1;
}

// ---- Editing ----

bool QrvString::Insert(int32_t pos, const char* text) {
  // pos == m_length appends. An empty text is refused rather than treated as a successful no-op.
  if (text == nullptr || text[0] == 0 || pos < 0 || pos > m_length) return false;
  size_t n = std::strlen(text);
  // The sum is taken in 64 bits so a huge text cannot overflow the 32-bit length.
  if (static_cast<int64_t>(m_length) + static_cast<int64_t>(n) >= INT32_MAX) return false;
  if (m_length == 0) return Assign(text);
  // Text inside our own buffer would dangle if Grow reallocates. It is copied to the heap and the
  // call repeated with the copy, which lies outside and takes the normal path.
  bool inside = text >= m_buffer && text < m_buffer + m_capacity;
  if (inside) {
    ScratchCopy copy(text, n);
    return copy.bytes != nullptr && Insert(pos, copy.bytes);
  }
  auto len = static_cast<int32_t>(n);
  if (!Grow(m_length + len, true)) return false;
  // The tail moves right by len first (memmove, as the ranges overlap), then the gap is filled.
  std::memmove(m_buffer + pos + len, m_buffer + pos, static_cast<size_t>(m_length - pos));
  std::memcpy(m_buffer + pos, text, n);
  m_length += len;
  m_buffer[m_length] = 0;
  return true;
}

bool QrvString::Insert(int32_t pos, const QrvString& text) { return Insert(pos, text.CStr()); }

bool QrvString::Erase(int32_t pos, int32_t count) {
  if (pos < 0 || pos >= m_length || count <= 0) return false;
  // Example: Erase(2, 100) on "abcdef" clamps count to 4 and leaves "ab".
  if (count > m_length - pos) count = m_length - pos;
  std::memmove(m_buffer + pos, m_buffer + pos + count,
               static_cast<size_t>(m_length - pos - count));
  m_length -= count;
  m_buffer[m_length] = 0;
  return true;
}

bool QrvString::Replace(int32_t pos, int32_t count, const char* text) {
  // Erase fails at pos == m_length but Insert accepts it, so Replace(Length(), 0, "x") appends and
  // returns true. With an empty text the result is the erase's alone.
  bool erased = Erase(pos, count);
  if (text != nullptr && text[0] != 0) return Insert(pos, text);
  return erased;
}

bool QrvString::ReplaceFirst(int32_t from, const char* search, const char* replacement,
                             int32_t* outPos) {
  if (outPos != nullptr) *outPos = -1;
  // Find rejects a null or empty search, so strlen below only sees a real needle.
  int32_t pos = Find(search, from);
  if (pos < 0) return false;
  // The match is erased before the insertion. If the insertion fails, the erase stays and outPos
  // stays -1.
  Erase(pos, static_cast<int32_t>(std::strlen(search)));
  if (replacement != nullptr && replacement[0] != 0 && !Insert(pos, replacement)) return false;
  if (outPos != nullptr) *outPos = pos;
  return true;
}

bool QrvString::ReplaceFirstNoCase(int32_t from, const char* search, const char* replacement,
                                   int32_t* outPos) {
  if (outPos != nullptr) *outPos = -1;
  int32_t pos = FindNoCase(search, from);
  if (pos < 0) return false;
  // The erased length is the search's own, which equals the matched span because ASCII case
  // folding maps byte to byte.
  Erase(pos, static_cast<int32_t>(std::strlen(search)));
  if (replacement != nullptr && replacement[0] != 0 && !Insert(pos, replacement)) return false;
  if (outPos != nullptr) *outPos = pos;
  return true;
}

// A growing replacement is inserted occurrence by occurrence, the scan resuming after each
// inserted text (so a replacement containing the search text cannot loop); otherwise one
// in-place pass copies the string down over the shorter replacements.
bool QrvString::ReplaceAll(int32_t from, const char* search, const char* replacement) {
  if (m_length == 0 || from < 0 || from >= m_length || search == nullptr ||
      replacement == nullptr || search[0] == 0)
    return false;
  auto searchLen = static_cast<int32_t>(std::strlen(search));
  auto replLen = static_cast<int32_t>(std::strlen(replacement));
  bool replaced = false;
  if (searchLen < replLen) {
    // replacement may point into this string: keep a copy across reallocations.
    ScratchCopy repl(replacement, static_cast<size_t>(replLen));
    // Both texts are copied on both paths: either may point into this string, which the insertions
    // reallocate and the in-place pass overwrites.
    ScratchCopy srch(search, static_cast<size_t>(searchLen));
    if (repl.bytes == nullptr || srch.bytes == nullptr) return false;
    int32_t p = from, at = -1;
    // Example: "aa" with "a" replaced by "aa": the match at 0 gives "aaa" and p = 2. The match at
    // 2 gives "aaaa" and p = 4, ending the loop.
    while (p < m_length && ReplaceFirst(p, srch.bytes, repl.bytes, &at)) {
      replaced = true;
      p = at + replLen;
    }
    return replaced;
  }
  ScratchCopy repl(replacement, static_cast<size_t>(replLen));
  ScratchCopy srch(search, static_cast<size_t>(searchLen));
  if (repl.bytes == nullptr || srch.bytes == nullptr) return false;
  // r reads and w writes in one buffer. Since replLen <= searchLen, w never passes r, so no byte
  // is overwritten before it is read. Example: "abcbc" with "bc" replaced by "x" gives "axx".
  int32_t r = from, w = from;
  while (r < m_length) {
    // The bounds test keeps memcmp from reading past the terminator near the end.
    if (r + searchLen <= m_length &&
        std::memcmp(m_buffer + r, srch.bytes, static_cast<size_t>(searchLen)) == 0) {
      std::memcpy(m_buffer + w, repl.bytes, static_cast<size_t>(replLen));
      w += replLen;
      r += searchLen;
      replaced = true;
    } else {
      m_buffer[w++] = m_buffer[r++];
    }
  }
  m_length = w;
  m_buffer[m_length] = 0;
  return replaced;
}

// ---- Pieces ----

QrvString* QrvString::Substring(int32_t pos, int32_t count) const {
  // The caller owns the result. It comes back empty when the range is invalid and is null only
  // when allocation fails.
  auto* piece = new (std::nothrow) QrvString();
  if (piece != nullptr) Substring(*piece, pos, count);
  return piece;
}

bool QrvString::Substring(QrvString& out, int32_t pos, int32_t count) const {
  if (pos < 0) pos = 0;
  if (pos >= m_length || count <= 0) {
    out.Clear();
    return false;
  }
  if (count > m_length - pos) count = m_length - pos;
  // Assigning from our own buffer would overwrite the source, so a temporary copy is taken first.
  if (&out == this) {
    QrvString copy(m_buffer + pos, count);
    return out.Assign(copy);
  }
  return out.Assign(m_buffer + pos, count);
}

int32_t QrvString::SubstringToInt(int32_t pos, int32_t count) const {
  if (pos < 0) pos = 0;
  // -1 is the failure value for a non-digit, an empty range or a value above INT32_MAX. Example:
  // "ab123" with pos 2 and count 10 clamps count to 3 and gives 123.
  if (pos >= m_length || count <= 0) return -1;
  if (count > m_length - pos) count = m_length - pos;
  int64_t value = 0;
  for (int32_t i = pos; i < pos + count; ++i) {
    char c = m_buffer[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return -1;  // not representable: not a number here
  }
  return static_cast<int32_t>(value);
}

void QrvString::Split(const QrvString& source, char delimiter, bool trim, QrvStringVector& out) {
  // out is emptied, its items deleted, even when source is empty.
  out.DeleteAll();
  const char* s = source.CStr();
  int32_t n = source.Length();
  if (n == 0) return;
  // A piece that fails allocation or cannot be pushed is dropped without an error.
  auto add = [&](int32_t start, int32_t len) {
    auto* piece = new (std::nothrow) QrvString(s + start, len);
    if (piece == nullptr) return;
    if (trim) piece->Trim();
    if (!out.Push(piece)) delete piece;
  };
  int32_t start = 0;
  // Consecutive delimiters give empty pieces: "a,,b" splits into "a", "" and "b", and a leading
  // delimiter gives a leading empty piece.
  for (int32_t i = 0; i < n; ++i) {
    if (s[i] == delimiter) {
      add(start, i - start);
      start = i + 1;
    }
  }
  // No trailing empty piece. The test is on the piece as written: with trim a blank last
  // piece ("a, ") is still added, as an empty item, like a blank piece anywhere else.
  if (start < n) add(start, n - start);
}

void QrvString::Split(const char* source, char delimiter, bool trim, QrvStringVector& out) {
  if (source == nullptr) {
    out.DeleteAll();
    return;
  }
  QrvString copy(source);
  Split(copy, delimiter, trim, out);
}

// ---- Case and cleaning ----

void QrvString::ToLower() {
  // The loop stops at an embedded zero byte, leaving later bytes unchanged.
  for (int32_t i = 0; i < m_length && m_buffer[i] != 0; ++i)
    m_buffer[i] = ascii::ToLower(m_buffer[i]);
}

void QrvString::ToUpper() {
  for (int32_t i = 0; i < m_length && m_buffer[i] != 0; ++i)
    m_buffer[i] = ascii::ToUpper(m_buffer[i]);
}

QrvString QrvString::ToLowerCopy() const {
  QrvString copy(*this);
  copy.ToLower();
  return copy;
}

void QrvString::Trim() {
  if (m_length == 0) return;
  // Trailing blanks (per ascii::IsMailBlank) are cut first, so the leading scan is bounded by end.
  // An all-blank string ends with start == end and becomes empty.
  int32_t end = m_length;
  while (end > 0 && ascii::IsMailBlank(m_buffer[end - 1])) --end;
  int32_t start = 0;
  while (start < end && ascii::IsMailBlank(m_buffer[start])) ++start;
  if (start > 0) std::memmove(m_buffer, m_buffer + start, static_cast<size_t>(end - start));
  m_length = end - start;
  m_buffer[m_length] = 0;
}

void QrvString::StripQuotes() {
  // One trailing and then one leading quote are removed independently, so mismatched quotes go
  // too: 'a" becomes a. A lone quote empties the string and the second test is skipped.
  if (m_length > 0 && (m_buffer[m_length - 1] == '"' || m_buffer[m_length - 1] == '\'')) {
    m_buffer[--m_length] = 0;
  }
  if (m_length > 0 && (m_buffer[0] == '"' || m_buffer[0] == '\'')) Erase(0, 1);
}

// ---- Numbers and classes ----

bool QrvString::IsDigits() const {
  if (m_length == 0) return false;
  for (int32_t i = 0; i < m_length; ++i)
    if (m_buffer[i] < '0' || m_buffer[i] > '9') return false;
  return true;
}

int32_t QrvString::DigitRunLength(int32_t pos) const {
  if (pos < 0) return 0;
  int32_t i = pos;
  while (i < m_length && m_buffer[i] >= '0' && m_buffer[i] <= '9') ++i;
  // Example: "ab12c" from 2 gives 2. A pos past the end or on a non-digit gives 0.
  return i > pos ? i - pos : 0;
}

int32_t QrvString::CountChar(char byte) const {
  int32_t count = 0;
  for (int32_t i = 0; i < m_length; ++i)
    if (m_buffer[i] == byte) ++count;
  return count;
}

// [+-]digits gives its value; anything else, or a value outside int, gives the default.
int QrvString::ToInt(int defaultValue) const {
  int32_t i = 0;
  // One leading sign is skipped for the digit test. A lone sign or an empty string gives the
  // default.
  if (m_length > 0 && (m_buffer[0] == '+' || m_buffer[0] == '-')) i = 1;
  if (i >= m_length) return defaultValue;
  for (int32_t k = i; k < m_length; ++k)
    if (m_buffer[k] < '0' || m_buffer[k] > '9') return defaultValue;
  errno = 0;
  // The buffer is already known to be [+-]digits, so strtoll reads all of it. ERANGE and the int
  // bounds catch values too large for long long or for int.
  long long value = std::strtoll(m_buffer, nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return defaultValue;
  return static_cast<int>(value);
}

// ---- Paths ----

// Either separator counts as one at the end; the one added is the platform's.
void QrvString::EnsureTrailingSlash() {
  if (m_length == 0) {
    AppendChar(kPathSeparator);
    return;
  }
  // A final separator of either kind is kept as it is, even when it is not kPathSeparator.
  if (!IsSeparator(m_buffer[m_length - 1])) {
    AppendChar(kPathSeparator);
    return;
  }
  // Two or more final separators collapse to one kPathSeparator: "a//" becomes "a" plus the
  // separator, and "//" becomes a lone separator.
  if (m_length >= 2 && IsSeparator(m_buffer[m_length - 2])) {
    RemoveTrailingSlashes();
    AppendChar(kPathSeparator);
  }
}

void QrvString::RemoveTrailingSlashes() {
  while (m_length > 0 && IsSeparator(m_buffer[m_length - 1])) --m_length;
  // A string that never allocated has no buffer to terminate.
  if (m_buffer != nullptr) m_buffer[m_length] = 0;
}

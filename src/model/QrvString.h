// QrvString: a growable, zero-terminated byte string with signed 32-bit lengths.
//
// Contract shared by every operation:
//  - Bytes are opaque; only AppendLatin1AsUtf8 / AppendUtf8AsLatin1 interpret an encoding.
//  - Embedded zero bytes survive the length-counted operations; operations built on the C
//    string functions (find, compare, case folding) stop at the first zero byte.
//  - A null text argument is accepted everywhere and gives the neutral result stated below.
//  - Nothing throws. When an allocation fails the string becomes empty with no buffer
//    (length and capacity 0) and the operation returns false; CStr() still yields "".
//  - Positions and lengths are signed 32-bit; -1 means "not found".
//
// Growth: assignment and construction allocate n + 1 + 10 bytes for n characters; appends
// allocate n + 1 plus a slack that rises with the current capacity (see QrvString.cpp), so
// building texts of many megabytes does not reallocate per append. Buffers of up to 26
// bytes (an empty string's 15, a text of up to 14 characters assigned: 26) live inside the
// object, so empty and short strings allocate nothing; Capacity() reports the same figures
// either way.
#pragma once

#include <cstdint>
#include <cstdlib>

class QrvStringVector;

class QrvString {
 public:
  static constexpr int32_t kAssignSlackBytes = 10;  // extra bytes an assignment reserves

  QrvString() : m_capacity(kSmallCapacity), m_buffer(m_inline) { m_inline[0] = 0; }
  QrvString(const char* text);  // NOLINT(google-explicit-constructor): null gives empty
  QrvString(const char* bytes, int32_t length);
  QrvString(const QrvString& other);
  QrvString(QrvString&& other) noexcept;
  QrvString(int32_t capacityHint, const char* text);
  QrvString& operator=(const QrvString& other);
  QrvString& operator=(QrvString&& other) noexcept;
  QrvString& operator=(const char* text);
  virtual ~QrvString() {
    if (!IsInline()) std::free(m_buffer);
  }

  // Access.
  int32_t Length() const { return m_length; }
  int32_t Capacity() const { return m_capacity; }
  const char* CStr() const { return m_buffer != nullptr ? m_buffer : ""; }  // never null
  // May be null; the caller keeps within Length() (or Capacity() before SetLength).
  char* Buffer() {
    m_mayHoldZero = true;  // the caller may write any byte
    return m_buffer;
  }
  bool IsEmpty() const { return m_length == 0; }
  char CharAt(int32_t pos) const {           // 0 outside [0, length)
    return (pos >= 0 && pos < m_length) ? m_buffer[pos] : 0;
  }
  void SetCharAt(int32_t pos, char byte);    // ignored outside [0, length)
  bool Reserve(int32_t n);                   // room for n characters (assignment growth)
  // Sets the length after writing into Buffer() directly; len must be < capacity.
  bool SetLength(int32_t len);

  // Assignment (old contents replaced).
  bool Assign(const char* text);             // null empties
  bool Assign(const char* bytes, int32_t length);
  bool Assign(const QrvString& other);
  bool AssignInt(int value);                 // "%d"
  void Clear();                              // length 0, buffer kept

  // Appending: false and no change for a null argument or when memory runs out.
  bool Append(const char* text);
  bool Append(const char* bytes, int32_t length);
  bool Append(const QrvString& other);
  bool AppendChar(char byte) {
    // Growth is checked only when fewer than five bytes are left.
    if (m_buffer == nullptr || m_length + 5 >= m_capacity) return AppendCharGrowing(byte);
    m_buffer[m_length++] = byte;
    m_buffer[m_length] = 0;
    if (byte == 0) m_mayHoldZero = true;
    return true;
  }
  bool AppendInt(int value);                 // "%d"
  bool AppendInt(int64_t value);             // 64-bit decimal
  bool AppendLatin1AsUtf8(const char* bytes, int32_t length);
  bool AppendUtf8AsLatin1(const char* bytes, int32_t length);

  // Comparison. Equals: same length and bytes; EqualsNoCase ignores ASCII case.
  bool Equals(const QrvString& other) const;
  bool Equals(const char* text) const;        // false for null
  bool EqualsNoCase(const QrvString& other) const;
  bool EqualsNoCase(const char* text) const;  // false for null
  bool EqualsNoCase(const char* bytes, int32_t length) const;  // bytes[0, length); false for null
  // strcmp order on the texts.
  bool operator<(const QrvString& other) const;
  bool operator>(const QrvString& other) const;
  bool operator==(const QrvString& other) const;
  bool operator!=(const QrvString& other) const;
  bool StartsWithAt(int32_t pos, const char* text) const;        // true for null/empty text
  bool StartsWithNoCaseAt(int32_t pos, const char* text) const;  // true for null/empty text
  bool StartsWithChar(char byte) const;                          // false when empty
  bool EndsWith(const char* text) const;                         // true for null/empty

  // Search: a byte position or -1.
  int32_t Find(char byte, int32_t from = 0) const;               // from in [0, length)
  int32_t Find(const char* text, int32_t from = 0) const;
  int32_t Find(const QrvString& text, int32_t from = 0) const;
  int32_t FindNoCase(const char* text, int32_t from = 0) const;  // negative from counts as 0
  int32_t FindNoCase(const QrvString& text, int32_t from = 0) const;
  int32_t FindLast(char byte) const;
  // Scans backwards from pos, pos included (a pos past the end starts at the last byte).
  int32_t FindLastBefore(char byte, int32_t pos) const;
  int32_t FindAnyOf(const char* set, int32_t from = 0) const;

  // Editing.
  bool Insert(int32_t pos, const char* text);   // pos in [0, length]; false for empty text
  bool Insert(int32_t pos, const QrvString& text);
  bool Erase(int32_t pos, int32_t count);        // count clamped; nothing outside the string
  bool Replace(int32_t pos, int32_t count, const char* text);
  bool ReplaceFirst(int32_t from, const char* search, const char* replacement,
                    int32_t* outPos = nullptr);
  bool ReplaceFirstNoCase(int32_t from, const char* search, const char* replacement,
                          int32_t* outPos = nullptr);
  bool ReplaceAll(int32_t from, const char* search, const char* replacement);

  // Pieces. A negative pos counts as 0 and count is clamped to the end. The pointer form
  // returns a new heap string the caller deletes (empty when nothing is in range; null only
  // when memory runs out); the out form empties out and returns false when nothing is in
  // range.
  QrvString* Substring(int32_t pos, int32_t count) const;
  bool Substring(QrvString& out, int32_t pos, int32_t count) const;
  // The value of the piece when it is digits only and fits 32 bits, else -1.
  int32_t SubstringToInt(int32_t pos, int32_t count) const;
  // Splits source at delimiter into out (emptied first): every piece before a delimiter is
  // an item, empty ones included; the piece after the last delimiter only when not empty;
  // without a delimiter the whole source is the one item. trim applies Trim to each item.
  static void Split(const QrvString& source, char delimiter, bool trim, QrvStringVector& out);
  static void Split(const char* source, char delimiter, bool trim, QrvStringVector& out);

  // Case and cleaning, in place.
  void ToLower();
  void ToUpper();
  QrvString ToLowerCopy() const;
  void Trim();         // ' ', '\t', '\r', '\n' at both ends
  void StripQuotes();  // a trailing then a leading '"' or '\'' (independently)

  // Numbers and classes.
  bool IsDigits() const;                       // only 0-9; false when empty
  int32_t DigitRunLength(int32_t pos) const;
  int32_t CountChar(char byte) const;
  int ToInt(int defaultValue) const;           // [+-]digits within int, else the default

  // Paths: '\\' and '/' both count as separators at the end; the one added is
  // kPathSeparator ('/' on POSIX). EnsureTrailingSlash: "" -> "/", one trailing separator
  // is kept, two or more become one "/", anything else gets "/".
  static constexpr char kPathSeparator = '/';
  void EnsureTrailingSlash();
  void RemoveTrailingSlashes();

 private:
  // Buffers up to this size live in the object: most header lines and values, words and
  // keys fit, so they cost no allocation.
  static constexpr int32_t kInlineBytes = 90;
  static constexpr int32_t kSmallCapacity = 15;  // the capacity of a new empty string

  bool Grow(int32_t n, bool forAppend) {  // room for n characters; the common case inline
    if (n >= 0 && static_cast<int64_t>(n) + 1 <= m_capacity && m_buffer != nullptr) return true;
    // An assignment that still fits the inline room only raises the reported capacity to
    // the figure GrowSlow gives (n + 1 + the assignment slack).
    if (!forAppend && IsInline() && n >= kSmallCapacity && n < kInlineBytes - kAssignSlackBytes) {
      m_capacity = n + 1 + kAssignSlackBytes;
      return true;
    }
    return GrowSlow(n, forAppend);
  }
  bool GrowSlow(int32_t n, bool forAppend);
  bool AppendCharGrowing(char byte);
  // What an assignment knows of zero bytes in its source: none, perhaps some (the flag of
  // a source string, kept as it is), or nothing (taken as perhaps some).
  enum class ZeroBytes { kNone, kMaybe, kUnknown };
  bool AssignBytes(const char* bytes, int32_t length, ZeroBytes zeros);
  bool MoveToHeap(int64_t bytes);
  void Release();
  bool IsInline() const { return m_buffer == m_inline; }
  void TakeFrom(QrvString& other);

  int32_t m_length = 0;
  int32_t m_capacity = 0;
  char* m_buffer = nullptr;
  // False guarantees that no zero byte lies in [0, length): AppendLatin1AsUtf8 then skips
  // its scan of the whole string, so converting a long text piece by piece stays linear.
  bool m_mayHoldZero = false;
  char m_inline[kInlineBytes];
};

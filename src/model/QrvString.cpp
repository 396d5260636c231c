// QrvString core: construction, growth, assignment, appending and comparison.
// Searching, editing, pieces, cleaning and paths live in QrvStringOps.cpp.
#include "model/QrvString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/AsciiClass.h"
#include "model/QrvAlloc.h"

namespace {

constexpr int32_t kMinCapacity = 15;   // bytes of a new empty string and of any small buffer
constexpr int32_t kAssignSlack = QrvString::kAssignSlackBytes;  // extra bytes when assigning or constructing
constexpr int32_t kShortAppend = 16;   // appends up to this long are copied byte by byte
constexpr int32_t kMaxZeroRemovals = 101;  // AppendLatin1AsUtf8 removes at most this many NULs

// Slack added by appends, rising with the current capacity so that building texts of many
// megabytes costs few reallocations.
int64_t AppendSlack(int32_t capacity) {
  if (capacity < 1024) return 256;
  if (capacity < 10240) return 1024;
  if (capacity < 409600) return 102400;
  if (capacity < 10485760) return 1048576;
  return 10485760;
}


const char kEmpty[1] = {0};

constexpr int32_t kDecimalRoom = 24;  // "-9223372036854775808" and more

// Writes value in decimal ("%d" / PRId64 form) at the end of digits[kDecimalRoom]; returns
// the number of characters, which end at digits + kDecimalRoom.
int32_t FormatDecimal(int64_t value, char (&digits)[kDecimalRoom]) {
  // The magnitude as unsigned, so that the most negative value needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int32_t at = kDecimalRoom;
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  return kDecimalRoom - at;
}

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes from p, each in 0x01..limit (limit 0x7E or 0x7F): copied as they are by the
// conversions below, so a block of them is copied at once.
bool PlainBlock(const unsigned char* p, bool upTo7E) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  const bool zero = ((x - kLowBits) & ~x & kHighBits) != 0;
  const bool high = ((upTo7E ? (x | (x + kLowBits)) : x) & kHighBits) != 0;
  return !zero && !high;
}

}  // namespace

static_assert(kMinCapacity + 1 + kAssignSlack <= 26,
              "a new string and a short assigned one fit the object's inline room");


QrvString::QrvString(const char* text) {
  if (text == nullptr)
    Grow(kMinCapacity - 1, false);
  else
    Assign(text);
}

QrvString::QrvString(const char* bytes, int32_t length) {
  if (!Assign(bytes, length) && m_buffer == nullptr) Grow(kMinCapacity - 1, false);
}

QrvString::QrvString(const QrvString& other) { Assign(other); }

// Takes other's text (this string holds no heap block); other is left empty without a buffer.
void QrvString::TakeFrom(QrvString& other) {
  m_length = other.m_length;
  m_capacity = other.m_capacity;
  m_mayHoldZero = other.m_mayHoldZero;
  if (other.IsInline()) {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    m_buffer = m_inline;
  } else {
    m_buffer = other.m_buffer;
  }
  other.m_mayHoldZero = false;
  other.m_length = 0;
  other.m_capacity = 0;
  other.m_buffer = nullptr;
}

QrvString::QrvString(QrvString&& other) noexcept { TakeFrom(other); }

QrvString::QrvString(int32_t capacityHint, const char* text) {
  if (capacityHint > 0) Grow(capacityHint, false);
  if (text != nullptr)
    Assign(text);
  else if (m_buffer == nullptr)
    Grow(kMinCapacity - 1, false);
}

QrvString& QrvString::operator=(const QrvString& other) {
  if (this != &other) Assign(other.CStr(), other.m_length);
  return *this;
}

QrvString& QrvString::operator=(QrvString&& other) noexcept {
  if (this != &other) {
    if (!IsInline()) std::free(m_buffer);
    TakeFrom(other);
  }
  return *this;
}

QrvString& QrvString::operator=(const char* text) {
  Assign(text);
  return *this;
}

void QrvString::Release() {
  if (IsInline()) m_buffer = nullptr;  // nothing to free
  QrvDropBlock(m_buffer, m_length, m_capacity);
  m_mayHoldZero = false;
}

// Moves the text from the inline room to a heap block of bytes bytes; on failure the string
// is left empty without a buffer.
bool QrvString::MoveToHeap(int64_t bytes) {
  auto* block = static_cast<char*>(QrvMalloc(static_cast<size_t>(bytes)));
  if (block == nullptr) {
    Release();
    return false;
  }
  std::memcpy(block, m_inline, static_cast<size_t>(m_length) + 1);
  m_buffer = block;
  m_capacity = static_cast<int32_t>(bytes);
  return true;
}

// Makes room for n characters (n + 1 bytes). Assignment grows to n + 11 bytes, appends to
// n + 1 plus the slack of the current capacity; small buffers are 15 bytes. A capacity that
// fits the inline room is served there (Capacity() still reports the figure above). A failed
// reallocation frees the old buffer and leaves the string empty without a buffer.
bool QrvString::GrowSlow(int32_t n, bool forAppend) {
  static_assert(kSmallCapacity == kMinCapacity, "a new empty string has the small capacity");
  if (n < 0) return false;
  const int64_t need = static_cast<int64_t>(n) + 1;
  if (need <= m_capacity && m_buffer != nullptr) return true;
  auto newCapacity = [&](int64_t bytes) -> int64_t {
    if (bytes >= INT32_MAX) return -1;  // beyond a signed 32-bit length: nothing changes
    int64_t capacity;
    if (bytes <= kMinCapacity)
      capacity = kMinCapacity;
    else if (!forAppend)
      capacity = bytes + kAssignSlack;
    else
      capacity = bytes + AppendSlack(m_capacity);
    return capacity > INT32_MAX ? INT32_MAX : capacity;
  };
  if (m_buffer == nullptr || IsInline()) {
    const int64_t bytes = newCapacity(need);
    if (bytes < 0) return false;
    if (bytes <= kInlineBytes) {
      if (m_buffer == nullptr) {  // the inline room: nothing allocated
        m_buffer = m_inline;
        m_buffer[0] = 0;
        m_length = 0;
        m_mayHoldZero = false;
      }
      m_capacity = static_cast<int32_t>(bytes);  // the figure a heap block would have had
      return true;
    }
    if (IsInline()) return MoveToHeap(bytes);
  }
  const bool grown = QrvGrowBlock(m_buffer, m_length, m_capacity, need, newCapacity);
  if (m_buffer == nullptr) m_mayHoldZero = false;
  return grown;
}

void QrvString::SetCharAt(int32_t pos, char byte) {
  if (pos >= 0 && pos < m_length) {
    m_buffer[pos] = byte;
    if (byte == 0) m_mayHoldZero = true;
  }
}

bool QrvString::Reserve(int32_t n) { return Grow(n, false); }

bool QrvString::SetLength(int32_t len) {
  if (m_buffer == nullptr || len < 0 || len >= m_capacity) return false;
  m_length = len;
  m_buffer[len] = 0;
  m_mayHoldZero = true;  // written through Buffer(): contents unknown
  return true;
}

// ---- Assignment ----

bool QrvString::Assign(const char* text) {
  if (text == nullptr) {
    Clear();
    return true;
  }
  size_t n = std::strlen(text);
  if (n >= INT32_MAX) return false;
  return AssignBytes(text, static_cast<int32_t>(n), ZeroBytes::kNone);  // ends at its first zero
}

bool QrvString::Assign(const char* bytes, int32_t length) {
  return AssignBytes(bytes, length, ZeroBytes::kUnknown);
}

bool QrvString::AssignBytes(const char* bytes, int32_t length, ZeroBytes zeros) {
  if (length < 0 || length >= INT32_MAX - 2 || (bytes == nullptr && length > 0)) return false;
  // The source may lie inside this string's own buffer: remember it as an offset.
  bool inside = m_buffer != nullptr && bytes >= m_buffer && bytes < m_buffer + m_capacity;
  ptrdiff_t offset = inside ? bytes - m_buffer : 0;
  int32_t want = length + 1 > kMinCapacity ? length + 1 : kMinCapacity;
  if (!Grow(want, false)) return false;
  if (inside) bytes = m_buffer + offset;
  if (length > 0) std::memmove(m_buffer, bytes, static_cast<size_t>(length));
  m_length = length;
  m_buffer[length] = 0;
  // Unknown bytes are not scanned here: the flag only says "perhaps", and the one reader
  // (AppendLatin1AsUtf8) scans the text once and clears it.
  m_mayHoldZero = length > 0 && zeros != ZeroBytes::kNone;
  return true;
}

bool QrvString::Assign(const QrvString& other) {
  if (this == &other) return m_buffer != nullptr || Grow(0, false);
  return AssignBytes(other.CStr(), other.m_length,
                     other.m_mayHoldZero ? ZeroBytes::kMaybe : ZeroBytes::kNone);
}

bool QrvString::AssignInt(int value) {
  char digits[kDecimalRoom];
  const int32_t n = FormatDecimal(value, digits);
  return Assign(digits + kDecimalRoom - n, n);
}

void QrvString::Clear() {
  m_length = 0;
  m_mayHoldZero = false;
  if (m_buffer != nullptr) m_buffer[0] = 0;
}

// ---- Appending ----

bool QrvString::Append(const char* text) {
  if (text == nullptr) return false;
  size_t n = std::strlen(text);
  if (n >= INT32_MAX) return false;
  return Append(text, static_cast<int32_t>(n));
}

bool QrvString::Append(const char* bytes, int32_t length) {
  if (bytes == nullptr || length < 0) return false;
  if (static_cast<int64_t>(m_length) + length >= INT32_MAX) return false;
  bool inside = m_buffer != nullptr && bytes >= m_buffer && bytes < m_buffer + m_capacity;
  ptrdiff_t offset = inside ? bytes - m_buffer : 0;
  if (!Grow(m_length + length, true)) return false;
  if (inside) bytes = m_buffer + offset;
  char* out = m_buffer + m_length;
  if (length <= kShortAppend && !inside) {
    // A few bytes are copied and checked for zero in one loop (no library calls).
    bool zero = false;
    for (int32_t k = 0; k < length; ++k) {
      out[k] = bytes[k];
      zero |= bytes[k] == 0;
    }
    m_mayHoldZero = m_mayHoldZero || zero;
  } else {
    std::memmove(out, bytes, static_cast<size_t>(length));
    if (!m_mayHoldZero && std::memchr(out, 0, static_cast<size_t>(length)) != nullptr)
      m_mayHoldZero = true;
  }
  m_length += length;
  m_buffer[m_length] = 0;
  return true;
}

bool QrvString::Append(const QrvString& other) {
  // other may be *this: its bytes are remembered as an offset by the counted form.
  int32_t n = other.m_length;
  if (other.m_buffer == nullptr) return Append(kEmpty, 0);
  return Append(other.m_buffer, n);
}

bool QrvString::AppendCharGrowing(char byte) {
  if (m_length >= INT32_MAX - 2) return false;
  if (!Grow(m_length + 1, true)) return false;
  m_buffer[m_length++] = byte;
  m_buffer[m_length] = 0;
  if (byte == 0) m_mayHoldZero = true;
  return true;
}

bool QrvString::AppendInt(int value) {
  char digits[kDecimalRoom];
  const int32_t n = FormatDecimal(value, digits);
  return Append(digits + kDecimalRoom - n, n);
}

bool QrvString::AppendInt(int64_t value) {
  char digits[kDecimalRoom];
  const int32_t n = FormatDecimal(value, digits);
  return Append(digits + kDecimalRoom - n, n);
}

// Each Latin-1 byte becomes one or two UTF-8 bytes; afterwards up to 101 zero bytes of the
// whole string are dropped (kept: callers rely on the cap, a text with more NULs keeps them).
bool QrvString::AppendLatin1AsUtf8(const char* bytes, int32_t length) {
  if (bytes == nullptr || length < 0) return false;
  if (static_cast<int64_t>(m_length) + 2 * static_cast<int64_t>(length) + 2 >= INT32_MAX)
    return false;
  bool inside = m_buffer != nullptr && bytes >= m_buffer && bytes < m_buffer + m_capacity;
  ptrdiff_t offset = inside ? bytes - m_buffer : 0;
  if (!Grow(m_length + 2 * length + 2, true)) return false;
  if (inside) {
    // Converting a piece of ourselves: work from a copy so writing cannot overtake reading.
    QrvString copy(m_buffer + offset, length);
    if (copy.m_length != length) return false;
    return AppendLatin1AsUtf8(copy.m_buffer, length);
  }
  char* out = m_buffer + m_length;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  for (int32_t i = 0; i < length; ++i) {
    while (i + 8 <= length && PlainBlock(in + i, false)) {
      std::memcpy(out, in + i, 8);
      out += 8;
      i += 8;
    }
    if (i >= length) break;
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) m_mayHoldZero = true;
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
    } else if (b < 0xC0) {
      *out++ = static_cast<char>(0xC2);
      *out++ = static_cast<char>(b);
    } else {
      *out++ = static_cast<char>(0xC3);
      *out++ = static_cast<char>(b - 0x40);
    }
  }
  m_length = static_cast<int32_t>(out - m_buffer);
  m_buffer[m_length] = 0;
  // Drop zero bytes of the whole string, at most kMaxZeroRemovals of them. The scan is
  // skipped when the string is known to hold none, so converting a long text piece by
  // piece stays linear.
  if (!m_mayHoldZero) return true;
  const void* firstZero = std::memchr(m_buffer, 0, static_cast<size_t>(m_length));
  m_mayHoldZero = false;
  if (firstZero == nullptr) return true;
  int32_t removed = 0;
  auto w = static_cast<int32_t>(static_cast<const char*>(firstZero) - m_buffer);
  for (int32_t r = w; r < m_length; ++r) {
    if (m_buffer[r] == 0 && removed < kMaxZeroRemovals) {
      ++removed;
      continue;
    }
    m_buffer[w++] = m_buffer[r];
  }
  if (removed == kMaxZeroRemovals && std::memchr(m_buffer, 0, static_cast<size_t>(w)) != nullptr)
    m_mayHoldZero = true;  // more than the cap: the rest stay
  m_length = w;
  m_buffer[m_length] = 0;
  return true;
}

// Only the two-byte sequences of U+0080..U+00FF are decoded; every other non-ASCII byte
// becomes one blank, a lead byte above 0xBF taking its run of lead bytes and one more byte.
bool QrvString::AppendUtf8AsLatin1(const char* bytes, int32_t length) {
  if (bytes == nullptr || length < 0) return false;
  if (static_cast<int64_t>(m_length) + length >= INT32_MAX) return false;
  bool inside = m_buffer != nullptr && bytes >= m_buffer && bytes < m_buffer + m_capacity;
  if (inside) {
    QrvString copy(bytes, length);
    if (copy.m_length != length) return false;
    return AppendUtf8AsLatin1(copy.m_buffer, length);
  }
  if (!Grow(m_length + length, true)) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  int32_t i = 0;
  char* out = m_buffer + m_length;
  while (i < length) {
    while (i + 8 <= length && PlainBlock(in + i, true)) {
      std::memcpy(out, in + i, 8);
      out += 8;
      i += 8;
    }
    if (i >= length) break;
    unsigned char b = in[i];
    if (b < 0x7F) {
      if (b == 0) m_mayHoldZero = true;
      *out++ = static_cast<char>(b);
      ++i;
      continue;
    }
    if (b == 0xC2 || b == 0xC3) {
      if (i + 1 < length && in[i + 1] >= 0x80 && in[i + 1] <= 0xBF) {
        *out++ = static_cast<char>(b == 0xC2 ? in[i + 1] : in[i + 1] + 0x40);
        i += 2;
      } else {
        *out++ = ' ';
        ++i;
      }
      continue;
    }
    *out++ = ' ';
    if (b > 0xBF) {
      ++i;
      while (i < length && in[i] > 0xBF) ++i;
      if (i < length) ++i;  // the byte after the lead run goes with it
    } else {
      ++i;
    }
  }
  m_length = static_cast<int32_t>(out - m_buffer);
  m_buffer[m_length] = 0;
  return true;
}

// ---- Comparison ----

bool QrvString::Equals(const QrvString& other) const {
  return m_length == other.m_length &&
         std::memcmp(CStr(), other.CStr(), static_cast<size_t>(m_length)) == 0;
}

bool QrvString::Equals(const char* text) const {
  if (text == nullptr) return false;
  size_t n = std::strlen(text);
  return n == static_cast<size_t>(m_length) && std::memcmp(CStr(), text, n) == 0;
}

bool QrvString::EqualsNoCase(const QrvString& other) const {
  return EqualsNoCase(other.CStr(), other.m_length);
}

bool QrvString::EqualsNoCase(const char* text) const {
  if (text == nullptr) return false;
  const size_t n = std::strlen(text);
  return n == static_cast<size_t>(m_length) && EqualsNoCase(text, m_length);
}

bool QrvString::EqualsNoCase(const char* bytes, int32_t length) const {
  return bytes != nullptr && length >= 0 &&
         ascii::EqualNoCase(CStr(), static_cast<size_t>(m_length), bytes, static_cast<size_t>(length));
}

bool QrvString::operator<(const QrvString& other) const {
  return std::strcmp(CStr(), other.CStr()) < 0;
}
bool QrvString::operator>(const QrvString& other) const {
  return std::strcmp(CStr(), other.CStr()) > 0;
}
bool QrvString::operator==(const QrvString& other) const {
  return std::strcmp(CStr(), other.CStr()) == 0;
}
bool QrvString::operator!=(const QrvString& other) const {
  return std::strcmp(CStr(), other.CStr()) != 0;
}

bool QrvString::StartsWithAt(int32_t pos, const char* text) const {
  if (text == nullptr || text[0] == 0) return true;
  if (pos < 0 || pos >= m_length) return false;
  size_t n = std::strlen(text);
  return std::strncmp(m_buffer + pos, text, n) == 0;  // stops at our terminator
}

bool QrvString::StartsWithNoCaseAt(int32_t pos, const char* text) const {
  if (text == nullptr || text[0] == 0) return true;
  if (pos < 0 || pos >= m_length) return false;
  const char* p = m_buffer + pos;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (p[i] == 0 || ascii::ToLower(p[i]) != ascii::ToLower(text[i])) return false;
  }
  return true;
}

bool QrvString::StartsWithChar(char byte) const { return m_length > 0 && m_buffer[0] == byte; }

bool QrvString::EndsWith(const char* text) const {
  if (text == nullptr || text[0] == 0) return true;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(m_length)) return false;
  return std::memcmp(m_buffer + m_length - n, text, n) == 0;
}

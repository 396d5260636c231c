/*
 * Keeps a growable buffer of 16-bit units, with the length counted in bytes and one zero unit
 * after the text. The editors check their arguments, ask Reserve for room, copy with memmove and
 * rewrite the terminator. Assign and Append first note whether the source lies inside the buffer.
 * They rebuild the pointer from its offset after Reserve, which may move the buffer.
 */
#include "model/QrvUtf16String.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/QrvAlloc.h"

namespace {

constexpr int32_t kMinBytes = 20;        // a new string's room, and the smallest buffer
constexpr int32_t kSmallStep = 20;       // below 1,000 bytes the buffer grows in 20-byte steps
constexpr int32_t kMediumSlack = 1000;   // below 10,000 bytes: 1,000 bytes of slack
constexpr int32_t kLargeSlack = 100000;  // beyond: 100,000 bytes of slack

const uint16_t kEmptyUnits[1] = {0};

}  // namespace

// Reserve(18) asks for 18 + 2 = 20 bytes, the minimum: nine units and the terminator.
QrvUtf16String::QrvUtf16String() { Reserve(kMinBytes - 2); }

QrvUtf16String::QrvUtf16String(const QrvUtf16String& other) : QrvUtf16String() {
  Assign(other.Buffer(), other.CharCount());
}

QrvUtf16String& QrvUtf16String::operator=(const QrvUtf16String& other) {
  if (this != &other) Assign(other.Buffer(), other.CharCount());
  return *this;
}

QrvUtf16String::~QrvUtf16String() { std::free(m_buffer); }

// bytes of text (an odd count is raised by one) plus the two-byte terminator.
bool QrvUtf16String::Reserve(int32_t bytes) {
  if (bytes < 0) return false;
  // Example: bytes 45 gives need 45 + 1 + 2 = 48. Below 1,000 the lambda picks ((48 - 20) / 20 +
  // 1) * 20 + 20 = 60 bytes. Returning -1 refuses a size that reaches INT32_MAX.
  const int64_t need = static_cast<int64_t>(bytes) + (bytes & 1) + 2;
  return QrvGrowBlock(m_buffer, m_length, m_capacity, need, [&](int64_t) -> int64_t {
    int64_t capacity;
    if (need <= kMinBytes)
      capacity = kMinBytes;
    else if (m_capacity < 1000)
      capacity = ((need - kMinBytes) / kSmallStep + 1) * kSmallStep + kMinBytes;
    else if (m_capacity < 10000)
      capacity = need + kMediumSlack;
    else
      capacity = need + kLargeSlack;
    return capacity >= INT32_MAX ? -1 : capacity;
  });
}

const uint16_t* QrvUtf16String::Buffer() const {
  // kEmptyUnits lets readers of a string without a buffer see an empty, terminated text.
  return m_buffer != nullptr ? m_buffer : kEmptyUnits;
}

void QrvUtf16String::Clear() {
  m_length = 0;
  if (m_buffer != nullptr) m_buffer[0] = 0;
}

bool QrvUtf16String::Assign(const uint16_t* units, int32_t count) {
  if (count < 0 || (units == nullptr && count > 0) || count > INT32_MAX / 2 - 2) return false;
  // A prefix of our own text needs only a shorter length and a new terminator, with no copy. This
  // also covers Buffer() returning kEmptyUnits with count 0.
  if (units == Buffer() && count <= CharCount()) {  // a prefix of ourselves
    m_length = count * 2;
    if (m_buffer != nullptr) m_buffer[count] = 0;
    return true;
  }
  bool inside = m_buffer != nullptr && units >= m_buffer &&
                units < m_buffer + m_capacity / 2;
  // Because Reserve may move the buffer, a source inside it is kept as an offset and re-based
  // afterwards. memmove then handles the overlap.
  ptrdiff_t offset = inside ? units - m_buffer : 0;
  if (!Reserve(count * 2)) return false;
  if (inside) units = m_buffer + offset;
  if (count > 0) std::memmove(m_buffer, units, static_cast<size_t>(count) * 2);
  m_length = count * 2;
  m_buffer[count] = 0;
  return true;
}

bool QrvUtf16String::AppendChar(uint16_t unit) { return Append(&unit, 1); }

bool QrvUtf16String::Append(const uint16_t* units, int32_t count) {
  if (units == nullptr || count < 0) return false;
  if (static_cast<int64_t>(m_length) + 2 * static_cast<int64_t>(count) >= INT32_MAX - 4)
    return false;
  bool inside = m_buffer != nullptr && units >= m_buffer &&
                units < m_buffer + m_capacity / 2;
  ptrdiff_t offset = inside ? units - m_buffer : 0;
  if (!Reserve(m_length + count * 2)) return false;
  if (inside) units = m_buffer + offset;
  std::memmove(m_buffer + m_length / 2, units, static_cast<size_t>(count) * 2);
  m_length += count * 2;
  m_buffer[m_length / 2] = 0;
  return true;
}

bool QrvUtf16String::Erase(int32_t pos, int32_t count) {
  int32_t chars = CharCount();
  // A string without a buffer has CharCount 0, so Erase refuses before touching m_buffer.
  if (pos < 0 || pos >= chars || count <= 0) return false;
  if (count > chars - pos) count = chars - pos;
  std::memmove(m_buffer + pos, m_buffer + pos + count,
               static_cast<size_t>(chars - pos - count) * 2);
  m_length -= count * 2;
  m_buffer[m_length / 2] = 0;
  return true;
}

bool QrvUtf16String::StartsWithUnits(const uint16_t* units, int32_t n) const {
  if (units == nullptr || n < 0 || n > CharCount()) return false;
  return n == 0 || std::memcmp(m_buffer, units, static_cast<size_t>(n) * 2) == 0;
}

bool QrvUtf16String::EndsWithUnits(const uint16_t* units, int32_t n) const {
  if (units == nullptr || n < 0 || n > CharCount()) return false;
  return n == 0 ||
         std::memcmp(m_buffer + CharCount() - n, units, static_cast<size_t>(n) * 2) == 0;
}

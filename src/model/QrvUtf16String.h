// QrvUtf16String: a growable string of 16-bit units, terminated by one zero unit.
// Lengths are kept in bytes (always even); CharCount() is length / 2. An absent buffer
// reads as an empty text; Buffer() never returns null. Nothing throws: a failed
// allocation empties the string and the operation returns false.
#pragma once

#include <cstdint>

class QrvUtf16String {
 public:
  QrvUtf16String();  // capacity for 20 bytes
  QrvUtf16String(const QrvUtf16String& other);
  QrvUtf16String& operator=(const QrvUtf16String& other);
  virtual ~QrvUtf16String();

  bool Reserve(int32_t bytes);
  int32_t CharCount() const { return m_length / 2; }
  int32_t ByteLength() const { return m_length; }
  int32_t Capacity() const { return m_capacity; }  // bytes, terminator included
  bool IsEmpty() const { return m_length == 0; }
  const uint16_t* Buffer() const;  // never null
  uint16_t* MutableBuffer() { return m_buffer; }  // may be null
  void Clear();
  bool Assign(const uint16_t* units, int32_t count);
  bool AppendChar(uint16_t unit);
  bool Append(const uint16_t* units, int32_t count);
  bool Erase(int32_t pos, int32_t count);  // in units; clamped
  // True when the first (last) n units equal units[0..n).
  bool StartsWithUnits(const uint16_t* units, int32_t n) const;
  bool EndsWithUnits(const uint16_t* units, int32_t n) const;

 private:
  int32_t m_length = 0;    // bytes
  int32_t m_capacity = 0;  // bytes
  uint16_t* m_buffer = nullptr;
};

// QrvMd5: the MD5 message digest (RFC 1321), used for the report checksum and the
// configuration archive. Feed bytes with Update in any pieces, then Final.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

constexpr int kMd5DigestSize = 16;

class QrvMd5 {
 public:
  QrvMd5() { Reset(); }
  void Reset();
  void Update(const void* data, int32_t length);  // null or length <= 0: nothing
  // Writes the digest and resets the object for a new message.
  void Final(uint8_t digest[kMd5DigestSize]);

  // The digest of length bytes as 32 lower-case hexadecimal digits.
  static QrvString HexDigest(const void* data, int32_t length);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t m_state[4];
  uint64_t m_bitCount;
  uint8_t m_buffer[64];
  int32_t m_buffered;
};

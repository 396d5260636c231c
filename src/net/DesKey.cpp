#include <cstring>

#include "net/DesBlock.h"

namespace {

// The bits of a byte in reverse order.
uint8_t ReverseBits(uint8_t j) {
  j = static_cast<uint8_t>(((j << 4) & 0xf0) | ((j >> 4) & 0x0f));
  j = static_cast<uint8_t>(((j << 2) & 0xcc) | ((j >> 2) & 0x33));
  return static_cast<uint8_t>(((j << 1) & 0xaa) | ((j >> 1) & 0x55));
}

}  // namespace

void DesSetOddParity(uint8_t* key) {
  for (int i = 0; i < kDesBlockSize; ++i) {
    uint8_t high = key[i] & 0xfe;
    int ones = 0;
    for (uint8_t b = high; b != 0; b &= static_cast<uint8_t>(b - 1)) ++ones;
    key[i] = static_cast<uint8_t>(high | (ones % 2 == 0 ? 1 : 0));
  }
}

bool DesStringToKey(const char* text, uint8_t* key) {
  memset(key, 0, kDesBlockSize);
  if (text == nullptr) text = "";
  size_t length = strlen(text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < length; ++i) {
    uint8_t j = bytes[i];
    if (i % 16 < 8)
      key[i % 8] ^= static_cast<uint8_t>(j << 1);
    else
      key[7 - i % 8] ^= ReverseBits(j);
  }
  DesSetOddParity(key);
  // The CBC checksum: the text in blocks (the last one filled with zeros), each combined
  // with the previous result and encrypted; the first is combined with the key itself.
  DesBlockCipher cipher(key);
  if (!cipher.Ok()) return false;
  uint8_t chain[kDesBlockSize];
  memcpy(chain, key, kDesBlockSize);
  for (size_t at = 0; at < length; at += kDesBlockSize) {
    uint8_t block[kDesBlockSize] = {};
    size_t n = length - at < kDesBlockSize ? length - at : kDesBlockSize;
    memcpy(block, bytes + at, n);
    for (int i = 0; i < kDesBlockSize; ++i) block[i] ^= chain[i];
    if (!cipher.Encrypt(block, chain)) return false;
  }
  memcpy(key, chain, kDesBlockSize);
  DesSetOddParity(key);
  return true;
}

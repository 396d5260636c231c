// Byte classes of 8 bytes at a time, for the scans of the engine's steps over long texts: a chunk
// is 8 bytes loaded as one 64-bit value (little-endian), and a class test gives bit 7 of each
// byte that is in the class. Plain C++ (no intrinsics): each sum below stays
// under 256 within its byte, so no byte carries into the next.
//
// A caller loads a chunk only where all 8 bytes lie inside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the chunk scans take the first byte of a chunk as its lowest"
#endif

namespace chunks {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kCaseBits = 0x2020202020202020ULL;  // an ASCII letter | 0x20 is lower case

// 8 bytes * n.
constexpr uint64_t Bytes(uint64_t n) { return n * 0x0101010101010101ULL; }

inline uint64_t LoadChunk(const char* p) {
  uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

// The ASCII letters: below 128, and in 'a'..'z' once 0x20 is set.
inline uint64_t LetterBits(uint64_t chunk) {
  const uint64_t low = (chunk | kCaseBits) & kLow7Bits;
  const uint64_t fromA = low + Bytes(0x80 - 'a');       // bit 7 from 'a' on
  const uint64_t pastZ = low + Bytes(0x80 - 'z' - 1);   // bit 7 past 'z'
  return fromA & ~pastZ & ~chunk & kHighBits;
}

// The bytes at the start of a chunk whose bit 7 is set in marks, before the first one whose
// bit is clear; 8 when all are set.
inline int LeadingMarked(uint64_t marks) {
  const uint64_t others = ~marks & kHighBits;
  if (others == 0) return 8;
  const uint64_t first = (others & (~others + 1)) >> 7;  // 1 << 8p for the first other byte p
  // Times 1 << 8p, byte 7 - p of the constant (which holds p) becomes the top byte.
  return static_cast<int>((first * 0x0001020304050607ULL) >> 56);
}

// The bytes equal to c.
inline uint64_t ByteBits(uint64_t chunk, unsigned char c) {
  const uint64_t t = chunk ^ Bytes(c);  // zero where the byte is c
  return ~(((t & kLow7Bits) + kLow7Bits) | t) & kHighBits;
}

// The first position from `from` on where text (of size bytes) holds a, b or c; size when
// none does. Chunks are read while 8 bytes remain, the rest byte by byte.
inline size_t FindAnyOf3(const char* text, size_t size, size_t from, char a, char b, char c) {
  while (size - from >= 8) {
    const uint64_t x = LoadChunk(text + from);
    const uint64_t found = ByteBits(x, static_cast<unsigned char>(a)) | ByteBits(x, static_cast<unsigned char>(b)) |
                           ByteBits(x, static_cast<unsigned char>(c));
    const int before = LeadingMarked(~found);
    from += static_cast<size_t>(before);
    if (before < 8) return from;
  }
  while (from < size && text[from] != a && text[from] != b && text[from] != c) ++from;
  return from;
}

}  // namespace chunks

// QrvSha1: the system's own SHA-1 (FIPS 180-1, RFC 3174) over byte strings.
//
// One context gives exactly one result: Init, any number of Update calls (feeding the bytes
// whole or in consecutive pieces gives the same digest), then one of the Final forms, which
// pads the message, stores the 20-byte digest in `digest`, and wipes the chaining state, the
// partial block and the counts. The context is a plain record; it lives on the stack or
// inside an accumulator, keeps no global state and may be used on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSha1DigestSize = 20;      // bytes of a SHA-1 digest
constexpr int kSha1HexSize = 41;         // 40 lower-case hex digits and a terminator
constexpr int kSha1Base64Size = 29;      // 28 base64 characters (last one '=') and a terminator

struct QrvSha1 {
  uint32_t state[5];    // chaining values
  uint32_t countLow;    // message bits fed, low word
  uint32_t countHigh;   // high word: carries, and length >> 29 of each update
  uint8_t block[64];    // partial input block
  uint8_t digest[kSha1DigestSize];  // valid once finished

  QrvSha1() { Init(); }
  void Init();
  // Feeds length bytes; a null pointer or a length <= 0 feeds nothing.
  void Update(const void* bytes, int32_t length);
  // Finishes the context and copies the digest to out (which may be null: `digest` keeps it).
  void Final(uint8_t* out);
  // Finishes and writes the digest as 40 lower-case hex digits, zero-terminated.
  void FinalHex(char out[kSha1HexSize]);
  // Finishes and writes the digest as 28 characters of standard base64, zero-terminated.
  void FinalBase64(char out[kSha1Base64Size]);

 private:
  void Transform(const uint8_t* data, size_t blocks);  // whole 64-byte blocks
};

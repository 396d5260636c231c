// Single DES on 8-byte blocks (ECB), as the report identity's format is defined by, and the
// derivation of a DES key from a key text.
//
// The block cipher is the platform's: libcrypto opened on first use (posix/DesBlockCrypto.cpp)
// or the system's cryptography API (windows/DesBlockWindows.cpp). The key derivation is this
// project's own and the same on every platform: it gives the key of OpenSSL's
// DES_string_to_key for the same text, so an identity encrypted on one platform decrypts
// on another.
#pragma once

#include <cstdint>
#include <memory>

constexpr int kDesBlockSize = 8;

class DesBlockCipher {
 public:
  // The key's 8 bytes (parity bits are not checked).
  explicit DesBlockCipher(const uint8_t* key);
  ~DesBlockCipher();
  DesBlockCipher(const DesBlockCipher&) = delete;
  DesBlockCipher& operator=(const DesBlockCipher&) = delete;

  // False when the cipher could not be set up (the reason is traced).
  bool Ok() const;
  // One block each; false when the cipher is not set up or the step fails.
  bool Encrypt(const uint8_t* in, uint8_t* out);
  bool Decrypt(const uint8_t* in, uint8_t* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Sets each byte's lowest bit so that the byte has an odd number of set bits.
void DesSetOddParity(uint8_t* key);

// The key of a text: its bytes folded into 8 (every second run of 8 bit-reversed), odd
// parity, then the CBC checksum of the text under that key with the key as its start
// value, odd parity again. False when the block cipher fails.
bool DesStringToKey(const char* text, uint8_t* key);

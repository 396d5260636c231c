// The project's key derivation and the encrypted identity against libcrypto itself: the
// same key as DES_string_to_key for every kind of key text, and an identity encrypted by
// the project decrypts with libcrypto's own DES to the same fields.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/DesBlock.h"
#include "net/QrvDES.h"
#include "../EncryptedGuidVector.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

TEST(DesStringToKey, SameKeyAsLibcrypto) {
  const std::string longText(300, 'q');
  const char* texts[] = {
      "",                          // no bytes: the checksum of nothing is the folded key
      "a",                         // one partial block
      "password",                  // exactly one block
      "Kq7vRb2nWx9pLm4T",          // the report key: the bit-reversed second half
      "0123456789abcdefX",         // one byte into the third run of 8
      "\xff\x80\x7f\x01 high bits", // bytes above 0x7f are unsigned
      longText.c_str(),            // many blocks
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DES_cblock expected;
    DES_string_to_key(text, &expected);
    uint8_t key[kDesBlockSize];
    ASSERT_TRUE(DesStringToKey(text, key));
    EXPECT_EQ(Hex(key, kDesBlockSize), Hex(expected, kDesBlockSize));
  }
}

TEST(DesStringToKey, OddParity) {
  uint8_t key[kDesBlockSize] = {0x00, 0x01, 0x02, 0x03, 0xfe, 0xff, 0x80, 0x7e};
  DesSetOddParity(key);
  EXPECT_EQ(Hex(key, kDesBlockSize), "01010202fefe807f");
}

// The fixed vector that the Windows build checks too: libcrypto alone decrypts it to the
// plain block the format defines.
TEST(EncryptedGuid, FixedVectorDecryptsWithLibcrypto) {
  QrvString eguid = BuildEncryptedGuid(kReportGuidKey, kVectorIdentity, kVectorTimeMs);
  ASSERT_STREQ(eguid.CStr(), kVectorEguid);
  DES_cblock key;
  DES_string_to_key(kReportGuidKey, &key);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  uint8_t plain[32];
  for (int block = 0; block < 4; ++block) {
    DES_cblock in;
    for (int i = 0; i < 8; ++i) {
      unsigned value = 0;
      sscanf(kVectorEguid + 2 * (8 * block + i), "%2x", &value);
      in[i] = static_cast<uint8_t>(value);
    }
    DES_ecb_encrypt(&in, reinterpret_cast<DES_cblock*>(plain + 8 * block), &schedule,
                    DES_DECRYPT);
  }
  EXPECT_EQ(Hex(plain, 24), std::string("776e7101") + kVectorIdentityHex);
  uint64_t time = 0;
  for (int i = 7; i >= 0; --i) time = time << 8 | plain[24 + i];
  EXPECT_EQ(static_cast<int64_t>(time), kVectorTimeMs);
}

}  // namespace

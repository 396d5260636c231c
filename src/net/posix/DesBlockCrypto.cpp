// DES blocks through libcrypto, opened on first use (net/NetLibraries.h). The single-DES
// calls are deprecated in OpenSSL 3, but they are the ones the report format is defined by.
#include <cstring>
#include <string>

#include "model/QrvTrace.h"
#include "net/DesBlock.h"
#include "net/NetLibraries.h"

struct DesBlockCipher::Impl {
  const CryptoApi* des = nullptr;
  DES_key_schedule schedule;
};

DesBlockCipher::DesBlockCipher(const uint8_t* key) : m_impl(new Impl) {
  std::string why;
  const CryptoApi* des = LoadCrypto(&why);
  if (des == nullptr) {
    QrvVLog(kTraceError, "%s", why.c_str());
    return;
  }
  DES_cblock block;
  memcpy(block, key, sizeof block);
  // Unchecked, as the key derivation needs: its intermediate key may be a weak one.
  des->des_set_key_unchecked(&block, &m_impl->schedule);
  m_impl->des = des;
}

DesBlockCipher::~DesBlockCipher() = default;

bool DesBlockCipher::Ok() const { return m_impl->des != nullptr; }

bool DesBlockCipher::Encrypt(const uint8_t* in, uint8_t* out) {
  if (!Ok()) return false;
  m_impl->des->des_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<uint8_t*>(in)),
                               reinterpret_cast<DES_cblock*>(out), &m_impl->schedule, DES_ENCRYPT);
  return true;
}

bool DesBlockCipher::Decrypt(const uint8_t* in, uint8_t* out) {
  if (!Ok()) return false;
  m_impl->des->des_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<uint8_t*>(in)),
                               reinterpret_cast<DES_cblock*>(out), &m_impl->schedule, DES_DECRYPT);
  return true;
}

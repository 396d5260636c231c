// DES blocks through the system's CryptoAPI: CALG_DES of the base provider, ECB, no padding.
// (The newer bcrypt interface has no DES under Wine, where this build is tested; the base
// provider has it on every Windows and under Wine.)
#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "model/QrvTrace.h"
#include "net/DesBlock.h"

namespace {

// A plain key as CryptImportKey takes it.
struct PlainDesKeyBlob {
  BLOBHEADER header;
  DWORD length;
  BYTE key[kDesBlockSize];
};

}  // namespace

struct DesBlockCipher::Impl {
  HCRYPTPROV provider = 0;
  HCRYPTKEY key = 0;
  ~Impl() {
    if (key != 0) CryptDestroyKey(key);
    if (provider != 0) CryptReleaseContext(provider, 0);
  }
};

DesBlockCipher::DesBlockCipher(const uint8_t* key) : m_impl(new Impl) {
  if (!CryptAcquireContextW(&m_impl->provider, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT)) {
    m_impl->provider = 0;
    QrvVLog(kTraceError, "DES: no cryptographic provider (error %lu)",
            static_cast<unsigned long>(GetLastError()));
    return;
  }
  PlainDesKeyBlob blob = {};
  blob.header.bType = PLAINTEXTKEYBLOB;
  blob.header.bVersion = CUR_BLOB_VERSION;
  blob.header.aiKeyAlg = CALG_DES;
  blob.length = kDesBlockSize;
  memcpy(blob.key, key, kDesBlockSize);
  BOOL imported = CryptImportKey(m_impl->provider, reinterpret_cast<const BYTE*>(&blob),
                                 sizeof blob, 0, 0, &m_impl->key);
  SecureZeroMemory(&blob, sizeof blob);
  DWORD mode = CRYPT_MODE_ECB;
  if (!imported || !CryptSetKeyParam(m_impl->key, KP_MODE, reinterpret_cast<BYTE*>(&mode), 0)) {
    QrvVLog(kTraceError, "DES: key refused (error %lu)", static_cast<unsigned long>(GetLastError()));
    if (imported) CryptDestroyKey(m_impl->key);
    m_impl->key = 0;
  }
}

DesBlockCipher::~DesBlockCipher() = default;

bool DesBlockCipher::Ok() const { return m_impl->key != 0; }

// Not the final block: no padding is added or expected.
bool DesBlockCipher::Encrypt(const uint8_t* in, uint8_t* out) {
  if (!Ok()) return false;
  BYTE block[kDesBlockSize];
  memcpy(block, in, kDesBlockSize);
  DWORD length = kDesBlockSize;
  if (!CryptEncrypt(m_impl->key, 0, FALSE, 0, block, &length, kDesBlockSize) ||
      length != kDesBlockSize)
    return false;
  memcpy(out, block, kDesBlockSize);
  return true;
}

bool DesBlockCipher::Decrypt(const uint8_t* in, uint8_t* out) {
  if (!Ok()) return false;
  BYTE block[kDesBlockSize];
  memcpy(block, in, kDesBlockSize);
  DWORD length = kDesBlockSize;
  if (!CryptDecrypt(m_impl->key, 0, FALSE, 0, block, &length) || length != kDesBlockSize)
    return false;
  memcpy(out, block, kDesBlockSize);
  return true;
}

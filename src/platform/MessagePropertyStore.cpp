// The parts of the message property store every implementation shares: property values,
// a stream over bytes in memory and the one-property read.
#include "platform/MessagePropertyStore.h"

#include <algorithm>
#include <cstring>

namespace {

// A read-only IStream over its own copy of the bytes. m_pos is the read offset, and Read never
// moves it past the end of m_bytes.
class MemoryStream : public IStream {
 public:
  explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}
  HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override {
    if (!pv && cb > 0) return STG_E_READFAULT;
    // Reads near the end are short, and a read at the end returns S_OK with zero bytes.
    // WrapCompressedRTFStream, which reads until it gets zero bytes, relies on this to see the
    // data finish.
    size_t n = std::min<size_t>(cb, m_bytes.size() - m_pos);
    if (n > 0) std::memcpy(pv, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (pcbRead) *pcbRead = static_cast<uint32_t>(n);
    return S_OK;
  }
  // Only cbSize is filled, and the flags argument is ignored.
  HRESULT Stat(STATSTG* statstg, uint32_t) override {
    if (!statstg) return E_INVALIDARG;
    statstg->cbSize = m_bytes.size();
    return S_OK;
  }

 private:
  std::string m_bytes;
  size_t m_pos = 0;
};

}  // namespace

SPropValue SPropValue::Error(uint32_t tag, HRESULT code) {
  SPropValue v;
  // The tag keeps its id but takes the type PT_ERROR, and the HRESULT goes into l, where
  // HrGetOneProp reads it back.
  v.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  v.l = code;
  return v;
}
SPropValue SPropValue::Long(uint32_t tag, int32_t value) {
  SPropValue v;
  v.ulPropTag = tag;
  v.l = value;
  return v;
}
SPropValue SPropValue::Bool(uint32_t tag, bool value) { return Long(tag, value ? 1 : 0); }
SPropValue SPropValue::Binary(uint32_t tag, std::string data) {
  SPropValue v;
  v.ulPropTag = tag;
  v.bytes = std::move(data);
  return v;
}
SPropValue SPropValue::String8(uint32_t tag, std::string text) { return Binary(tag, std::move(text)); }
SPropValue SPropValue::Unicode(uint32_t tag, std::u16string text) {
  SPropValue v;
  v.ulPropTag = tag;
  v.wide = std::move(text);
  return v;
}

std::unique_ptr<IStream> NewMemoryStream(std::string bytes) {
  return std::make_unique<MemoryStream>(std::move(bytes));
}

HRESULT HrGetOneProp(IMAPIProp* object, uint32_t tag, SPropValue* value) {
  if (!object || !value) return MAPI_E_INVALID_PARAMETER;
  std::vector<SPropValue> values;
  HRESULT hr = object->GetProps({tag}, 0, &values);
  // MAPI_W_ERRORS_RETURNED is let through because the one property's error is read from its value
  // below and returned as the call's result.
  if (hr != S_OK && hr != MAPI_W_ERRORS_RETURNED) return hr;
  if (values.size() != 1) return MAPI_E_CALL_FAILED;
  if (values[0].IsError()) return values[0].l;
  *value = std::move(values[0]);
  return S_OK;
}


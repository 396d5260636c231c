// IMessage over a QrvMapiProp (see AbiMessage.h).
#include "addin/AbiMessage.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ComponentAbiValues.h"

namespace {

// Frees a malloc'd block of the ABI when it goes.
struct Block {
  void* p = nullptr;
  // free on a null p does nothing, so a Block is safe to build from a pointer that the call left
  // null.
  ~Block() { std::free(p); }
};

// The operations shared by the message and its attachments.
template <class Base>
class AbiProp : public Base {
 public:
  explicit AbiProp(QrvMapiProp* prop) : m_prop(prop) {}
  // Releases the one reference taken over at construction: the message's from NewAbiMessage, or an
  // attachment's from OpenAttach.
  ~AbiProp() override { m_prop->Release(); }
  AbiProp(const AbiProp&) = delete;
  AbiProp& operator=(const AbiProp&) = delete;

  // Fetches every tag in one call and unpacks one value per tag. Block frees raw on every return
  // path, failures included. For example, with three tags where the second unpacks to an error,
  // all three values are kept and MAPI_W_ERRORS_RETURNED is returned.
  HRESULT GetProps(const SPropTagArray& tags, uint32_t, std::vector<SPropValue>* values) override {
    values->clear();
    QrvPropValue* raw = nullptr;
    HRESULT hr = m_prop->GetProps(tags.data(), static_cast<int32_t>(tags.size()), &raw);
    Block block{raw};
    if (hr < 0) return hr;
    // A success that hands back no array is reported as MAPI_E_CALL_FAILED, since raw[i] could not
    // be read.
    if (raw == nullptr) return MAPI_E_CALL_FAILED;
    bool errors = false;
    for (size_t i = 0; i < tags.size(); ++i) {
      values->push_back(UnpackPropValue(raw[i]));
      errors = errors || values->back().IsError();
    }
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
  }
  HRESULT OpenPropertyStream(uint32_t tag, uint32_t, uint32_t,
                             std::unique_ptr<IStream>* stream) override {
    stream->reset();
    uint8_t* bytes = nullptr;
    int32_t count = 0;
    HRESULT hr = m_prop->OpenPropertyBytes(tag, &bytes, &count);
    Block block{bytes};
    if (hr < 0) return hr;
    *stream = NewMemoryStream(std::string(reinterpret_cast<const char*>(bytes), bytes != nullptr && count > 0 ? static_cast<size_t>(count) : 0));
    return S_OK;
  }
  // Changes are never written back; the call only reports success.
  HRESULT SaveChanges(uint32_t) override { return S_OK; }

 protected:
  QrvMapiProp* m_prop;
};

class AbiAttach : public AbiProp<IAttach> {
 public:
  using AbiProp::AbiProp;
};

class AbiTable : public IMAPITable {
 public:
  // The table shares the message's property object, so it adds its own reference. The table can
  // therefore outlive the message, and each of them releases once.
  AbiTable(QrvMapiProp* prop, uint32_t tag) : m_prop(prop), m_tag(tag) { m_prop->AddRef(); }
  ~AbiTable() override { m_prop->Release(); }
  AbiTable(const AbiTable&) = delete;
  AbiTable& operator=(const AbiTable&) = delete;
  HRESULT SetColumns(const SPropTagArray& columns, uint32_t) override {
    m_columns = columns;
    return S_OK;
  }
  // Uses the columns from the last SetColumns. The host's values are row-major: row r, column c
  // sits at r * width + c. For example, with width 3, row 1 column 2 is raw[5].
  HRESULT QueryAllRows(SRowSet* rows) override {
    rows->clear();
    int32_t rowCount = 0;
    QrvPropValue* raw = nullptr;
    HRESULT hr = m_prop->QueryTable(m_tag, m_columns.data(), static_cast<int32_t>(m_columns.size()),
                                    &rowCount, &raw);
    Block block{raw};
    if (hr < 0) return hr;
    // A null array is accepted only for zero rows, which gives an empty row set.
    if (raw == nullptr && rowCount > 0) return MAPI_E_CALL_FAILED;
    size_t width = m_columns.size();
    for (int32_t r = 0; r < rowCount; ++r) {
      SRow row;
      for (size_t c = 0; c < width; ++c) row.push_back(UnpackPropValue(raw[r * width + c]));
      rows->push_back(std::move(row));
    }
    return S_OK;
  }

 private:
  QrvMapiProp* m_prop;
  uint32_t m_tag;
  SPropTagArray m_columns;
};

class AbiMessage : public AbiProp<IMessage> {
 public:
  using AbiProp::AbiProp;
  HRESULT OpenPropertyTable(uint32_t tag, uint32_t, uint32_t,
                            std::unique_ptr<IMAPITable>* table) override {
    *table = std::make_unique<AbiTable>(m_prop, tag);
    return S_OK;
  }
  // A success with no object becomes MAPI_E_NOT_FOUND. Otherwise AbiAttach takes over raw's
  // reference.
  HRESULT OpenAttach(int32_t number, uint32_t, std::unique_ptr<IAttach>* attach) override {
    attach->reset();
    QrvMapiProp* raw = nullptr;
    HRESULT hr = m_prop->OpenAttach(number, &raw);
    if (hr < 0) return hr;
    if (raw == nullptr) return MAPI_E_NOT_FOUND;
    *attach = std::make_unique<AbiAttach>(raw);
    return S_OK;
  }
  // The host's HRESULT is passed back as is; updated stays false unless the host set changed.
  HRESULT RTFSync(uint32_t flags, bool* updated) override {
    int32_t changed = 0;
    HRESULT hr = m_prop->RTFSync(flags, &changed);
    if (updated != nullptr) *updated = changed != 0;
    return hr;
  }
};

}  // namespace

// A null message gives a null store, and no reference is taken.
std::unique_ptr<IMessage> NewAbiMessage(QrvMapiProp* message) {
  if (message == nullptr) return nullptr;
  return std::make_unique<AbiMessage>(message);
}

// QrvMapiProp over the message property store (see HostMapiMessage.h). The add-in is another
// module: every result is a malloc'd block it frees, and nothing of ours escapes a call.
#include "host/posix/HostMapiMessage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/ComponentAbiValues.h"
#include "platform/ComponentObject.h"

namespace {

// Nothing of ours may cross into the add-in: a failure inside becomes an HRESULT.
template <class F>
HRESULT Guarded(F&& body) {
  // Each method of the object runs its body in here, so an exception never leaves a call.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Caps the tag and column counts so the buffers built from them stay bounded.
constexpr int32_t kMaxTags = 4096;  // tags asked in one call; more is a caller's fault

// A message or an attachment.
class HostMapiProp final : public ComponentObject<QrvMapiProp> {
 public:
  // m_prop is declared after both owners, so it is set once the unique_ptr already holds the
  // object. It points at whichever of the two this object owns.
  HostMapiProp(std::unique_ptr<IMessage> message) : m_message(std::move(message)), m_prop(m_message.get()) {}
  HostMapiProp(std::unique_ptr<IAttach> attach) : m_attach(std::move(attach)), m_prop(m_attach.get()) {}


  HRESULT GetProps(const uint32_t* tags, int32_t count, QrvPropValue** values) override {
    return Guarded([&]() -> HRESULT {
      // *values is nulled before any check, so on every failure the caller holds nothing to free.
      if (values == nullptr) return E_POINTER;
      *values = nullptr;
      // A null tags pointer is allowed only when count is 0.
      if (count < 0 || count > kMaxTags || (count > 0 && tags == nullptr)) return E_INVALIDARG;
      std::vector<SPropValue> found;
      HRESULT hr = m_prop->GetProps(SPropTagArray(tags, tags + count), 0, &found);
      if (hr < 0) return hr;
      // Sizes the result to exactly one value per asked tag, so the caller can index it by tag
      // position.
      found.resize(static_cast<size_t>(count));
      *values = PackPropValues(found);
      // On success the result of GetProps is passed on, so a non-negative warning from the store
      // reaches the caller.
      return *values == nullptr ? E_OUTOFMEMORY : hr;
    });
  }

  HRESULT OpenPropertyBytes(uint32_t tag, uint8_t** bytes, int32_t* count) override {
    return Guarded([&]() -> HRESULT {
      if (bytes == nullptr || count == nullptr) return E_POINTER;
      *bytes = nullptr;
      *count = 0;
      std::unique_ptr<IStream> stream;
      HRESULT hr = m_prop->OpenPropertyStream(tag, 0, 0, &stream);
      if (hr < 0) return hr;
      if (!stream) return MAPI_E_NOT_FOUND;
      std::string data;
      char chunk[4096];
      for (;;) {
        uint32_t got = 0;
        hr = stream->Read(chunk, sizeof chunk, &got);
        if (hr < 0) return hr;
        if (got == 0) break;
        data.append(chunk, got);
        // Stops before the total can pass what an int32_t count can hold, since the next chunk
        // adds at most 4096 bytes.
        if (data.size() > static_cast<size_t>(INT32_MAX - sizeof chunk)) return MAPI_E_NOT_ENOUGH_MEMORY;
      }
      *bytes = static_cast<uint8_t*>(std::malloc(data.empty() ? 1 : data.size()));
      if (*bytes == nullptr) return E_OUTOFMEMORY;
      if (!data.empty()) std::memcpy(*bytes, data.data(), data.size());
      *count = static_cast<int32_t>(data.size());
      return S_OK;
    });
  }

  HRESULT QueryTable(uint32_t tableTag, const uint32_t* columns, int32_t columnCount,
                     int32_t* rowCount, QrvPropValue** values) override {
    return Guarded([&]() -> HRESULT {
      if (rowCount == nullptr || values == nullptr) return E_POINTER;
      *rowCount = 0;
      *values = nullptr;
      // An attachment has no property tables, so only a message answers QueryTable.
      if (!m_message) return MAPI_E_NO_SUPPORT;
      if (columnCount < 0 || columnCount > kMaxTags || (columnCount > 0 && columns == nullptr))
        return E_INVALIDARG;
      std::unique_ptr<IMAPITable> table;
      HRESULT hr = m_message->OpenPropertyTable(tableTag, 0, 0, &table);
      if (hr < 0) return hr;
      if (!table) return MAPI_E_NOT_FOUND;
      SPropTagArray wanted(columns, columns + columnCount);
      if ((hr = table->SetColumns(wanted, 0)) < 0) return hr;
      SRowSet rows;
      if ((hr = table->QueryAllRows(&rows)) < 0) return hr;
      std::vector<SPropValue> flat;
      for (SRow& row : rows) {
        // Each row is forced to columnCount values, so the flat result is row-major. With 3 rows
        // and 2 columns there are 6 values, and row r, column c sits at r*2+c.
        row.resize(static_cast<size_t>(columnCount));
        for (SPropValue& v : row) flat.push_back(std::move(v));
      }
      *values = PackPropValues(flat);
      if (*values == nullptr) return E_OUTOFMEMORY;
      *rowCount = static_cast<int32_t>(rows.size());
      return S_OK;
    });
  }

  HRESULT OpenAttach(int32_t number, QrvMapiProp** attach) override {
    return Guarded([&]() -> HRESULT {
      if (attach == nullptr) return E_POINTER;
      *attach = nullptr;
      if (!m_message) return MAPI_E_NO_SUPPORT;
      std::unique_ptr<IAttach> opened;
      HRESULT hr = m_message->OpenAttach(number, 0, &opened);
      if (hr < 0) return hr;
      if (!opened) return MAPI_E_NOT_FOUND;
      *attach = new HostMapiProp(std::move(opened));
      return S_OK;
    });
  }

  HRESULT RTFSync(uint32_t flags, int32_t* updated) override {
    return Guarded([&]() -> HRESULT {
      // *updated is cleared first, so it reads 0 on every early return.
      if (updated != nullptr) *updated = 0;
      if (!m_message) return MAPI_E_NO_SUPPORT;
      bool changed = false;
      HRESULT hr = m_message->RTFSync(flags, &changed);
      if (updated != nullptr) *updated = changed ? 1 : 0;
      return hr;
    });
  }

 private:
  // Messages and attachments both answer the same interface id.
  bool Answers(const QrvIid& iid) const override { return iid == kIidMapiMessage; }
  std::unique_ptr<IMessage> m_message;
  std::unique_ptr<IAttach> m_attach;
  IMAPIProp* m_prop;
};

}  // namespace

QrvMapiProp* NewHostMapiMessage(std::unique_ptr<IMessage> message) {
  // A null message gives null, not an object.
  if (!message) return nullptr;
  return new HostMapiProp(std::move(message));
}

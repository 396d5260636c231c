// The host objects' common machinery (see HostObject.h).
#include "host/posix/HostObject.h"

#include <new>

bool HostCall::IntArg(int32_t i, int32_t* out) const {
  if (i >= argCount) return false;
  const QrvVariant& v = args[i];
  // A boolean counts as an integer, so a put of True passes the same check as a number.
  if (v.vt != kVtInt && v.vt != kVtI4 && v.vt != kVtBool) return false;
  *out = v.intValue;
  return true;
}

const char* HostCall::TextArg(int32_t i) const {
  return i < argCount && args[i].vt == kVtText ? args[i].text : nullptr;
}

QrvDispatch* HostCall::ObjectArg(int32_t i) const {
  return i < argCount && args[i].vt == kVtDispatch ? static_cast<QrvDispatch*>(args[i].object) : nullptr;
}

bool HostCall::BlobArg(int32_t i, const uint8_t** bytes, int32_t* count) const {
  // A null byte pointer is accepted only with a length of 0.
  if (i >= argCount || args[i].vt != kVtBlob || args[i].intValue < 0 ||
      (args[i].bytes == nullptr && args[i].intValue > 0))
    return false;
  *bytes = args[i].bytes;
  *count = args[i].intValue;
  return true;
}

HRESULT HostCall::ItemIndex(size_t count, const char* collection, size_t* position) {
  int32_t index = 0;
  // Example: with count 3, index 3 gives position 2, while 0 or 4 fails. A missing or non-integer
  // argument fails too.
  if (!IntArg(0, &index) || index < 1 || static_cast<size_t>(index) > count)
    return Fail(E_INVALIDARG, std::string("The index is outside the ") + collection + ".");
  *position = static_cast<size_t>(index - 1);
  return S_OK;
}

HRESULT HostCall::ReturnText(const std::string& text) {
  // The text is copied into an ABI allocation, so the caller frees it and the std::string may go
  // away.
  char* copy = AbiAllocText(text.c_str());
  if (copy == nullptr) return E_OUTOFMEMORY;
  *result = QrvVariant{kVtText, 0, copy, nullptr, nullptr};
  return S_OK;
}

HRESULT HostCall::ReturnInt(int32_t value) {
  *result = AbiInt(value);
  return S_OK;
}

HRESULT HostCall::ReturnBool(bool value) {
  *result = AbiBool(value);
  return S_OK;
}

HRESULT HostCall::ReturnObject(QrvDispatch* object) {
  *result = object == nullptr ? AbiEmpty() : AbiObject(object);
  return S_OK;
}

HRESULT HostCall::Fail(HRESULT hr, const std::string& description) {
  // The description goes only to a caller that passed an exception block. The HRESULT is returned
  // either way.
  if (excep != nullptr) {
    excep->source = AbiAllocText(kHostErrorSource);
    excep->description = AbiAllocText(description.c_str());
  }
  return hr;
}

HostObject::~HostObject() {
  for (Connection& c : m_connections) c.sink->Release();
}

HRESULT HostObject::QueryInterface(const QrvIid* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == nullptr) return E_NOINTERFACE;
  // Unknown and Dispatch both yield the QrvDispatch base, and EventSource yields the other base.
  // Each success adds a reference.
  if (*iid == kIidUnknown || *iid == kIidDispatch) {
    *out = static_cast<QrvDispatch*>(this);
  } else if (*iid == kIidEventSource) {
    *out = static_cast<QrvEventSource*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t HostObject::Release() {
  uint32_t left = --m_refs;
  // Objects start at one reference, and the last Release deletes the object.
  if (left == 0) delete this;
  return left;
}

HRESULT HostObject::Invoke(const char* member, int32_t kind, const QrvVariant* args,
                           int32_t argCount, QrvVariant* result, QrvExcepInfo* excep) {
  QrvVariant ignored = AbiEmpty();
  // Handlers may always write *call.result. When the caller wants no result, it goes into a local
  // that is cleared before return.
  if (result == nullptr) result = &ignored;
  *result = AbiEmpty();
  if (excep != nullptr) *excep = QrvExcepInfo{nullptr, nullptr};
  // The result and exception block are reset before this check, so even rejected calls leave them
  // empty.
  if (member == nullptr || argCount < 0 || (argCount > 0 && args == nullptr)) return E_INVALIDARG;
  HostCall call{member, kind, args, argCount, result, excep};
  HRESULT hr;
  try {
    hr = Member(call);
  } catch (const std::bad_alloc&) {  // nothing of ours may cross into the add-in
    // Frees anything the handler had already placed in the result before it threw.
    AbiClearVariant(result);
    hr = E_OUTOFMEMORY;
  } catch (...) {
    AbiClearVariant(result);
    hr = E_UNEXPECTED;
  }
  // Fills in a generic description only when the handler did not fail with its own.
  if (hr == kMemberNotFound && excep != nullptr && excep->description == nullptr)
    call.Fail(hr, std::string("Unknown member ") + member);
  AbiClearVariant(&ignored);
  return hr;
}

HRESULT HostObject::Advise(const QrvIid* events, QrvDispatch* sink, uint32_t* cookie) {
  if (events == nullptr || sink == nullptr || cookie == nullptr) return E_POINTER;
  // Objects refuse sinks for event sets they do not raise; by default they raise none.
  if (!RaisesEvents(*events)) return static_cast<HRESULT>(0x80040200);  // CONNECT_E_NOCONNECTION
  sink->AddRef();
  *cookie = m_nextCookie++;
  m_connections.push_back(Connection{*cookie, *events, sink});
  SinksChanged();
  return S_OK;
}

HRESULT HostObject::Unadvise(uint32_t cookie) {
  for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
    if (it->cookie != cookie) continue;
    QrvDispatch* sink = it->sink;
    m_connections.erase(it);
    sink->Release();
    SinksChanged();
    return S_OK;
  }
  // An unknown or already removed cookie fails.
  return E_INVALIDARG;
}

void HostObject::Fire(const QrvIid& events, const char* name, QrvDispatch* argument) {
  // A sink may disconnect while it is called: walk a copy holding its own references.
  std::vector<QrvDispatch*> sinks;
  // Only sinks connected for the given event set are called, each holding its own reference during
  // the call.
  for (const Connection& c : m_connections) {
    if (!(c.events == events)) continue;
    c.sink->AddRef();
    sinks.push_back(c.sink);
  }
  QrvVariant arg = AbiObject(argument);
  for (QrvDispatch* sink : sinks) {
    sink->Invoke(name, kInvokeMethod, argument != nullptr ? &arg : nullptr, argument != nullptr ? 1 : 0,
                 nullptr, nullptr);
    sink->Release();
  }
}

size_t HostObject::SinkCount(const QrvIid& events) const {
  size_t n = 0;
  for (const Connection& c : m_connections) n += c.events == events ? 1 : 0;
  return n;
}

// The reference counting and QueryInterface of an object that implements one interface of the
// component ABI (platform/ComponentAbi.h): derive from ComponentObject<Interface> and say
// which ids besides kIidUnknown the object answers. The object starts with one reference and
// deletes itself when the last one goes.
#pragma once

#include <atomic>

#include "platform/ComponentAbi.h"

template <class Interface>
class ComponentObject : public Interface {
 public:
  HRESULT QRV_COMCALL QueryInterface(const QrvIid* iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == nullptr || !(*iid == kIidUnknown || Answers(*iid))) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  uint32_t QRV_COMCALL AddRef() override { return ++m_refs; }
  uint32_t QRV_COMCALL Release() override {
    uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComponentObject() = default;
  virtual ~ComponentObject() = default;
  // The ids (other than kIidUnknown) the object is reached through.
  virtual bool Answers(const QrvIid& iid) const = 0;

 private:
  std::atomic<uint32_t> m_refs{1};
};

// The add-in module's entry points: the class factory of the add-in object (AddinObject.h),
// the unload test, registration (Registration.cpp) and the report outcomes a front end may
// read. Only the component ABI crosses here: every C++ exception stays inside, every failure
// is an HRESULT. On Windows the factory is the platform's class factory (the ABI's calling
// convention and ids of IUnknown and IClassFactory are the platform's there).
#include <atomic>

#include "addin/AddinObject.h"
#include "addin/ModuleObjects.h"
#include "net/ReportOutcomes.h"
#include "net/Thread.h"
#include "platform/ComponentAbi.h"

namespace {

std::atomic<int32_t> g_locks{0};  // LockServer count and factory references

class CAddinFactory : public QrvClassFactory {
 public:
  HRESULT QRV_COMCALL QueryInterface(const QrvIid* iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == nullptr || !(*iid == kIidUnknown || *iid == kIidClassFactory)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<QrvClassFactory*>(this);
    return S_OK;
  }
  // The factory is static: its references only keep the module loaded.
  uint32_t QRV_COMCALL AddRef() override { return static_cast<uint32_t>(++g_locks); }
  uint32_t QRV_COMCALL Release() override { return static_cast<uint32_t>(--g_locks); }
  HRESULT QRV_COMCALL CreateInstance(QrvUnknown* outer, const QrvIid* iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return static_cast<HRESULT>(0x80040110);  // CLASS_E_NOAGGREGATION
    return CreateAddinObject(iid, out);
  }
  HRESULT QRV_COMCALL LockServer(int32_t lock) override {
    if (lock) {
      ++g_locks;
    } else {
      --g_locks;
    }
    return S_OK;
  }
};

CAddinFactory g_factory;

}  // namespace

extern "C" {

HRESULT QRV_COMCALL DllGetClassObject(const QrvIid* clsid, const QrvIid* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  QrvIid ours{};
  if (clsid == nullptr || !ParseIidText(kAddinClsidText, &ours) || !(*clsid == ours))
    return static_cast<HRESULT>(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE
  return g_factory.QueryInterface(iid, out);
}

// S_OK when no object, no lock and no thread of the module is left; a report still in
// flight runs the module's code and keeps it loaded.
HRESULT QRV_COMCALL DllCanUnloadNow() {
  bool idle = g_moduleObjects.load() == 0 && g_locks.load() == 0 && Thread::LiveCount() == 0;
  return idle ? S_OK : S_FALSE;
}

int64_t QrvReportCount() { return ReportOutcomeCount(); }
int32_t QrvReportStatus(int64_t index) { return ReportOutcomeStatus(index); }

}  // extern "C"

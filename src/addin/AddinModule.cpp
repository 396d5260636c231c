// The add-in module's entry points: the class factory of the add-in object, the unload test,
// registration (Registration.cpp) and the report outcomes a front end may read. Only the
// component ABI crosses here: every C++ exception stays inside, every failure is an HRESULT.
#include <atomic>
#include <new>

#include "addin/AbiObjectModel.h"
#include "addin/ModuleObjects.h"
#include "addin/OutlookAddin.h"
#include "net/ReportOutcomes.h"
#include "net/Thread.h"
#include "platform/ComponentAbi.h"
#include "platform/ComponentObject.h"

namespace {

std::atomic<int32_t> g_locks{0};  // LockServer count and factory references

// The add-in object as the host sees it: the connection interface over COutlookAddin.
class CAddinObject final : public ComponentObject<QrvExtensibility> {
 public:
  CAddinObject() { ++g_moduleObjects; }
  ~CAddinObject() override { --g_moduleObjects; }
  HRESULT OnConnection(QrvDispatch* application, int32_t, QrvDispatch*, void*) override {
    try {
      return m_addin.OnConnection(WrapApplication(application));
    } catch (...) {  // nothing may cross the boundary
      return E_UNEXPECTED;
    }
  }
  HRESULT OnDisconnection(int32_t, void*) override {
    try {
      return m_addin.OnDisconnection();
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  HRESULT OnAddInsUpdate(void*) override { return S_OK; }
  HRESULT OnStartupComplete(void*) override { return S_OK; }
  HRESULT OnBeginShutdown(void*) override { return S_OK; }

 private:
  bool Answers(const QrvIid& iid) const override { return iid == kIidExtensibility; }
  COutlookAddin m_addin;
};

class CAddinFactory : public QrvClassFactory {
 public:
  HRESULT QueryInterface(const QrvIid* iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == nullptr || !(*iid == kIidUnknown || *iid == kIidClassFactory)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<QrvClassFactory*>(this);
    return S_OK;
  }
  // The factory is static: its references only keep the module loaded.
  uint32_t AddRef() override { return static_cast<uint32_t>(++g_locks); }
  uint32_t Release() override { return static_cast<uint32_t>(--g_locks); }
  HRESULT CreateInstance(QrvUnknown* outer, const QrvIid* iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return static_cast<HRESULT>(0x80040110);  // CLASS_E_NOAGGREGATION
    auto* object = new (std::nothrow) CAddinObject();
    if (object == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT LockServer(int32_t lock) override {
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

HRESULT DllGetClassObject(const QrvIid* clsid, const QrvIid* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  QrvIid ours{};
  if (clsid == nullptr || !ParseIidText(kAddinClsidText, &ours) || !(*clsid == ours))
    return static_cast<HRESULT>(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE
  return g_factory.QueryInterface(iid, out);
}

// S_OK when no object, no lock and no thread of the module is left; a report still in
// flight runs the module's code and keeps it loaded.
HRESULT DllCanUnloadNow() {
  bool idle = g_moduleObjects.load() == 0 && g_locks.load() == 0 && Thread::LiveCount() == 0;
  return idle ? S_OK : S_FALSE;
}

int64_t QrvReportCount() { return ReportOutcomeCount(); }
int32_t QrvReportStatus(int64_t index) { return ReportOutcomeStatus(index); }

}  // extern "C"

// The add-in object as the Outlook stand-in sees it (see AddinObject.h).
#include "addin/AddinObject.h"

#include <new>

#include "addin/AbiObjectModel.h"
#include "addin/ModuleObjects.h"
#include "addin/OutlookAddin.h"
#include "platform/ComponentObject.h"

namespace {

// The connection interface over COutlookAddin.
class CAddinObject final : public ComponentObject<QrvExtensibility> {
 public:
  // g_moduleObjects counts this object from construction to destruction.
  CAddinObject() { ++g_moduleObjects; }
  ~CAddinObject() override { --g_moduleObjects; }
  HRESULT OnConnection(QrvDispatch* application, int32_t, QrvDispatch*, void*) override {
    try {
      // The trailing parameters are not used; any exception becomes E_UNEXPECTED.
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
  // The other notifications are accepted and do nothing.
  HRESULT OnAddInsUpdate(void*) override { return S_OK; }
  HRESULT OnStartupComplete(void*) override { return S_OK; }
  HRESULT OnBeginShutdown(void*) override { return S_OK; }

 private:
  // kIidExtensibility is the one interface id this class answers for itself.
  bool Answers(const QrvIid& iid) const override { return iid == kIidExtensibility; }
  COutlookAddin m_addin;
};

}  // namespace

HRESULT CreateAddinObject(const QrvIid* iid, void** out) {
  auto* object = new (std::nothrow) CAddinObject();
  if (object == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, out);
  // The query gives the caller its reference; this Release drops the one held since creation.
  object->Release();
  return hr;
}

// The add-in object as Outlook sees it on Windows (see AddinObject.h): one COM object with
// the dual interface IOutlookAddin (its IDispatch, and the object's, described by the type
// library the module carries) and the add-in connection interface _IDTExtensibility2, which
// Outlook calls through its vtable.
//
// The connection to Outlook's object model through IDispatch is not made yet: OnConnection
// with an application object refuses it with E_NOTIMPL and keeps nothing, so that a host
// that cannot be driven is left alone instead of half-connected.
#include "addin/AddinObject.h"

#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <new>

#include "addin/ModuleObjects.h"
#include "addin/windows/AddinInterfaces.h"
#include "addin/windows/ThisModule.h"

namespace {

// IOutlookAddin's description in the module's type library; null when it cannot be read.
ITypeInfo* LoadOutlookAddinTypeInfo() {
  std::wstring path = ThisModuleFileName();
  ITypeLib* library = nullptr;
  if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return nullptr;
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(GuidOfText(kOutlookAddinIidText), &info))) info = nullptr;
  library->Release();
  return info;
}

class COutlookAddinObject final : public IOutlookAddin, public _IDTExtensibility2 {
 public:
  COutlookAddinObject() { ++g_moduleObjects; }
  ~COutlookAddinObject() {
    if (m_typeInfo != nullptr) m_typeInfo->Release();
    --g_moduleObjects;
  }
  COutlookAddinObject(const COutlookAddinObject&) = delete;
  COutlookAddinObject& operator=(const COutlookAddinObject&) = delete;

  // IUnknown: one identity (IOutlookAddin's) for IUnknown, IDispatch and IOutlookAddin.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, GuidOfText(kOutlookAddinIidText))) {
      *out = static_cast<IOutlookAddin*>(this);
    } else if (IsEqualIID(iid, IID__IDTExtensibility2)) {
      *out = static_cast<_IDTExtensibility2*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch, from the type library's description of IOutlookAddin.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_CANTLOADLIBRARY;
    info->AddRef();
    *out = info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_CANTLOADLIBRARY;
    return DispGetIDsOfNames(info, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* argError) override {
    ITypeInfo* info = TypeInfo();
    if (info == nullptr) return TYPE_E_CANTLOADLIBRARY;
    return DispInvoke(static_cast<IOutlookAddin*>(this), info, member, flags, params, result, excep,
                      argError);
  }

  // _IDTExtensibility2.
  HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int, IDispatch*, SAFEARRAY**) override {
    if (application == nullptr) return E_INVALIDARG;
    return E_NOTIMPL;  // see the top of this file
  }
  HRESULT STDMETHODCALLTYPE OnDisconnection(int, SAFEARRAY**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY**) override { return S_OK; }

 private:
  // Read on first use; the object lives in one apartment, so no other thread races here.
  ITypeInfo* TypeInfo() {
    if (m_typeInfo == nullptr) m_typeInfo = LoadOutlookAddinTypeInfo();
    return m_typeInfo;
  }

  std::atomic<ULONG> m_refs{1};
  ITypeInfo* m_typeInfo = nullptr;
};

}  // namespace

HRESULT CreateAddinObject(const QrvIid* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == nullptr) return E_INVALIDARG;
  auto* object = new (std::nothrow) COutlookAddinObject();
  if (object == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(GuidOf(*iid), out);
  object->Release();
  return hr;
}

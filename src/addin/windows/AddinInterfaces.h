// The COM interfaces of the add-in object on Windows that the platform headers of this build
// do not declare.
#pragma once

#include <windows.h>
#include <oaidl.h>

// The add-in connection interface of Office hosts, {B65AD801-ABAF-11D0-BB8B-00A0C90F2744}. A
// dual interface: the five methods follow IDispatch's in the vtable, which is how Outlook
// calls them; the modes are 32-bit enumerations.
constexpr GUID IID__IDTExtensibility2 = {
    0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
struct _IDTExtensibility2 : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode,
                                                 IDispatch* addInInst, SAFEARRAY** custom) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};

// The add-in's own dual interface: nothing beyond IDispatch (resources/QrvOutlookHelper.idl;
// its id is kOutlookAddinIidText).
struct IOutlookAddin : IDispatch {};

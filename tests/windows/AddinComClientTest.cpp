// QrvOutlookHelper.dll as a COM client meets it: registered by its own DllRegisterServer, the
// add-in created through CoCreateInstance, its interfaces, the type library behind its
// IDispatch, a connection it cannot make, and the module free to unload once everything is
// released. Runs under Wine (or Windows); the registration is removed again at the end.
#include <windows.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addin/ModuleResources.h"
#include "addin/windows/AddinInterfaces.h"
#include "platform/ComponentAbi.h"

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

GUID Guid(const char* text) {
  GUID guid{};
  EXPECT_EQ(CLSIDFromString(Wide(text).c_str(), &guid), S_OK) << text;
  return guid;
}

// The build's path of the module as a Windows path (Wine maps drive Z: to the root).
std::wstring ModuleFile() {
  std::wstring path = Wide(QRV_ADDIN_DLL);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Wine's HKEY_CLASSES_ROOT is the machine's classes only: unlike Windows it does not merge
// HKEY_CURRENT_USER\Software\Classes, so a class registered per user is not found by
// CoCreateInstance. The module registers its class in HKEY_CLASSES_ROOT; should a
// registration have gone to the user's classes, it is copied into the machine's view here.
void MakeClassVisibleToCom() {
  std::wstring clsidKey = L"CLSID\\" + Wide(kAddinClsidText);
  if (KeyExists(HKEY_CLASSES_ROOT, clsidKey)) return;
  std::wstring userKey = L"Software\\Classes\\" + clsidKey;
  HKEY from = nullptr, to = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &from) != ERROR_SUCCESS) return;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, userKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                      nullptr) == ERROR_SUCCESS) {
    RegCopyTreeW(from, nullptr, to);
    RegCloseKey(to);
  }
  RegCloseKey(from);
}

class AddinComClient : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    m_module = LoadLibraryW(ModuleFile().c_str());
    ASSERT_NE(m_module, nullptr) << "cannot load the module, error " << GetLastError();
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    MakeClassVisibleToCom();
  }
  void TearDown() override {
    if (m_module != nullptr) {
      EXPECT_EQ(Entry("DllUnregisterServer")(), S_OK);
      FreeLibrary(m_module);
    }
    CoUninitialize();
  }
  EntryPoint Entry(const char* name) {
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
  }

  HMODULE m_module = nullptr;
};

TEST_F(AddinComClient, CreatesTheAddinAndAnswersItsInterfaces) {
  IUnknown* addin = nullptr;
  ASSERT_EQ(CoCreateInstance(Guid(kAddinClsidText), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&addin)),
            S_OK);
  ASSERT_NE(addin, nullptr);
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_FALSE);  // an object is alive

  _IDTExtensibility2* connection = nullptr;
  ASSERT_EQ(addin->QueryInterface(IID__IDTExtensibility2, reinterpret_cast<void**>(&connection)), S_OK);
  IOutlookAddin* outlookAddin = nullptr;
  ASSERT_EQ(addin->QueryInterface(Guid(kOutlookAddinIidText), reinterpret_cast<void**>(&outlookAddin)), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(addin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // One identity: every interface leads back to the same IUnknown.
  IUnknown* identity = nullptr;
  ASSERT_EQ(connection->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, addin);
  identity->Release();
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(addin->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // No object model behind the application object: the connection is refused, cleanly.
  EXPECT_EQ(connection->OnConnection(nullptr, 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_TRUE(FAILED(connection->OnConnection(dispatch, 0, dispatch, nullptr)));
  EXPECT_EQ(connection->OnDisconnection(0, nullptr), S_OK);
  EXPECT_EQ(connection->OnStartupComplete(nullptr), S_OK);
  EXPECT_EQ(connection->OnBeginShutdown(nullptr), S_OK);

  dispatch->Release();
  outlookAddin->Release();
  connection->Release();
  addin->Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

TEST_F(AddinComClient, DispatchIsDescribedByTheEmbeddedTypeLibrary) {
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(CoCreateInstance(Guid(kAddinClsidText), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&dispatch)),
            S_OK);
  UINT count = 0;
  ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
  ASSERT_NE(info, nullptr);

  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, Guid(kOutlookAddinIidText)));
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_EQ(attr->cFuncs, 7);  // IUnknown's and IDispatch's methods, nothing of its own
  info->ReleaseTypeAttr(attr);
  BSTR name = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"IOutlookAddin");
  SysFreeString(name);

  ITypeLib* library = nullptr;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&libAttr), S_OK);
  EXPECT_TRUE(IsEqualGUID(libAttr->guid, Guid(kAddinLibidText)));
  EXPECT_EQ(libAttr->wMajorVerNum, 1);
  library->ReleaseTLibAttr(libAttr);
  ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"QRVOUTLOOKHELPERLib");
  SysFreeString(name);
  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(Guid(kAddinClsidText), &coclass), S_OK);
  ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"OutlookAddin");
  SysFreeString(name);
  coclass->Release();
  library->Release();
  info->Release();

  // Late binding finds nothing beyond IDispatch.
  OLECHAR member[] = L"OnConnection";
  LPOLESTR names[] = {member};
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  dispatch->Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

TEST_F(AddinComClient, ClassFactoryRefusesOtherClassesAndAggregation) {
  auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(Guid(kAddinClsidText), IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IUnknown* outer = factory;  // any object stands for an aggregating one
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_FALSE);  // locked without a reference
  ASSERT_EQ(getClassObject(Guid(kAddinClsidText), IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

// The module's resources besides the type library: the registration script, the two button
// faces as bitmaps, the display name and the version record.
TEST_F(AddinComClient, CarriesItsResources) {
  HRSRC script = FindResourceW(m_module, MAKEINTRESOURCEW(QRV_IDR_REGISTRATION), L"REGISTRY");
  ASSERT_NE(script, nullptr);
  std::string text(static_cast<const char*>(LockResource(LoadResource(m_module, script))),
                   SizeofResource(m_module, script));
  EXPECT_NE(text.find("val LoadBehavior = d '3'"), std::string::npos);
  for (int id : {QRV_IDB_JUNK_FACE, QRV_IDB_INFO_FACE}) {
    HBITMAP face = static_cast<HBITMAP>(LoadImageW(m_module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(face, nullptr) << id;
    BITMAP info{};
    ASSERT_NE(GetObjectW(face, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    DeleteObject(face);
  }
  wchar_t name[64] = {};
  ASSERT_GT(LoadStringW(m_module, QRV_IDS_PROJNAME, name, 64), 0);
  EXPECT_STREQ(name, L"QrvOutlookHelper");

  std::wstring file = ModuleFile();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (6u << 16) | 4u);
  EXPECT_EQ(fixed->dwFileVersionLS, (3u << 16) | 8225u);
  wchar_t* version = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                             reinterpret_cast<void**>(&version), &length));
  EXPECT_STREQ(version, L"6.4.3.8225");
}

// The address book's classes leave the module as they do the Linux one: members, the static
// member and the tables other components of the product bind to.
TEST_F(AddinComClient, ExportsTheAddressBookClasses) {
  for (const char* symbol : {"_ZN14QrvXMLAddrBook4dirsE", "_ZTV14QrvXMLAddrBook", "_ZTV14QrvAddressBook",
                             "_ZTI14QrvXMLAddrBook", "QrvReportCount", "QrvReportStatus"})
    EXPECT_NE(GetProcAddress(m_module, symbol), nullptr) << symbol;
  // The module's own functions stay inside.
  EXPECT_EQ(GetProcAddress(m_module, "_Z17CreateAddinObjectPK6QrvIidPPv"), nullptr);
}

}  // namespace

// The platform folders of the directory layout on Windows (see support/QrvDirs.h): the
// shell's application-data folders, created when missing; and the directory listing.
#include <windows.h>
#include <shlobj.h>

#include "model/QrvVector.h"
#include "platform/windows/WideText.h"
#include "support/QrvDirs.h"

namespace {

// The shell folder csidl (created when missing) when it exists.
bool ShellFolder(int csidl, QrvString& out) {
  out.Clear();
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                              path)))
    return false;
  std::string narrow = NarrowAcp(path);
  if (narrow.empty()) return false;
  out.Assign(narrow.data(), static_cast<int32_t>(narrow.size()));
  return PathExists(out.CStr());
}

}  // namespace

bool QrvDirs::GetUserAppDataFolder(QrvString& out) { return ShellFolder(CSIDL_APPDATA, out); }

bool QrvDirs::GetCommonAppDataFolder(QrvString& out) {
  return ShellFolder(CSIDL_COMMON_APPDATA, out);
}

// The kernel's own test, looked up by name: systems without it have no 64-bit mode.
bool IsWow64Process() {
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return false;
  auto test = reinterpret_cast<IsWow64Fn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  return test != nullptr && test(GetCurrentProcess(), &wow64) && wow64;
}

bool ListDirectory(const char* path, QrvStringVector& out) {
  if (path == nullptr || path[0] == '\0') return false;
  std::wstring pattern = WidenAcp(path);
  if (pattern.empty()) return false;
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    std::string narrow = NarrowAcp(name);
    out.PushCopy(narrow.c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

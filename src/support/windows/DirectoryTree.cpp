// RemoveDirectoryTree on Windows: files and subdirectories at any depth, then the directory.
// A reparse point (a junction or symbolic link) is removed as a name, never entered, so
// nothing outside the tree is touched.
#include <windows.h>

#include <string>

#include "platform/windows/WideText.h"
#include "support/QrvDirs.h"

namespace {

constexpr int kMaxDepth = 256;  // deeper trees are not entered (paths would not fit anyway)

bool RemoveTree(const std::wstring& dir, int depth) {
  if (depth > kMaxDepth) return false;
  bool ok = true;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name(found.cFileName);
      if (name == L"." || name == L"..") continue;
      std::wstring child = dir + L"\\" + name;
      DWORD attributes = found.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(child.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(child.c_str())
                                                                : DeleteFileW(child.c_str());
        if (!removed) ok = false;
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!RemoveTree(child, depth + 1)) ok = false;
      } else if (!DeleteFileW(child.c_str())) {
        ok = false;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (!RemoveDirectoryW(dir.c_str())) ok = false;
  return ok;
}

}  // namespace

bool RemoveDirectoryTree(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::wstring dir = WidenAcp(path);
  while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return RemoveTree(dir, 0);
}

// The platform part of the installation identity on Windows: GUIDs from CoCreateGuid in
// registry form, and the atomic replacement of a file (MoveFileEx, write-through).
#include <windows.h>
#include <objbase.h>

#include <string>

#include "net/InstallationIdentity.h"
#include "platform/windows/WideText.h"
#include "support/FileUtils.h"
#include "support/NativeFiles.h"

namespace {

constexpr int kGuidTextChars = 39;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its zero

}  // namespace

bool NewGuidText(QrvString& out) {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return false;
  wchar_t wide[kGuidTextChars + 1] = {};
  if (StringFromGUID2(guid, wide, kGuidTextChars) == 0) return false;
  std::string text = NarrowAcp(wide);  // the braces go
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  return out.Assign(text.substr(1, text.size() - 2).c_str());
}

bool WriteFileAtomically(const char* path, const char* data, int32_t length) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && length > 0) || length < 0)
    return false;
  char unique[Utils::kUniqueNameSize];
  if (!Utils::MakeUniqueName(unique, sizeof unique)) return false;
  QrvString temp(path);
  temp.Append(".");
  temp.Append(unique);
  NativeFiles::Handle file = NativeFiles::CreateExclusive(temp.CStr());
  if (file == NativeFiles::kNoFile) return false;
  bool ok = NativeFiles::WriteAll(file, data, static_cast<size_t>(length)) &&
            NativeFiles::Sync(file);
  NativeFiles::Close(file);
  if (ok) ok = NativeFiles::MoveOver(temp.CStr(), path, false);
  if (!ok) NativeFiles::RemoveFile(temp.CStr());
  return ok;
}

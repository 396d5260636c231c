// The default application on Windows: the shell's "open" verb, shown normally.
#include <windows.h>
#include <shellapi.h>

#include "platform/windows/WideText.h"
#include "support/ShellOpen.h"

namespace Utils {

bool OpenWithDefaultApplication(const char* target) {
  std::wstring wide = WidenAcp(target);
  if (wide.empty()) return false;
  HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace Utils

// The crash handler on Windows: the process's unhandled-exception filter writes a minidump
// of the process (DbgHelp's MiniDumpWriteDump, MiniDumpNormal) to the dump path and ends
// the process without the system's error report; when no dump can be written, the system's
// default handling follows. The filter that was installed before is not called.
//
// The filter runs on the crashing thread while the process is in an unknown state: the wide
// path is made at install time, and the filter only uses it and system calls.
#include "support/CrashHandler.h"

#include <windows.h>
#include <dbghelp.h>

#include <atomic>
#include <cstring>

#include "platform/windows/WideText.h"

namespace {

const char kDefaultAppName[] = "Quorvane";
const char kDefaultDumpDir[] = "c:\\";

std::atomic<bool> g_installed{false};
char g_dumpPath[kMaxCrashDumpPath + 1];
wchar_t g_wideDumpPath[kMaxCrashDumpPath + 1];

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception) {
  if (g_wideDumpPath[0] == L'\0') return EXCEPTION_CONTINUE_SEARCH;
  HANDLE file = CreateFileW(g_wideDumpPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;
  MINIDUMP_EXCEPTION_INFORMATION info;
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  info.ClientPointers = FALSE;
  BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                   MiniDumpNormal, &info, nullptr, nullptr);
  CloseHandle(file);
  return written ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool InstallCrashHandler(const char* appName, const char* dumpDir) {
  if (g_installed.exchange(true)) return true;
  if (appName == nullptr) appName = kDefaultAppName;
  if (dumpDir == nullptr) dumpDir = kDefaultDumpDir;
  if (BuildCrashDumpPath(dumpDir, appName, g_dumpPath, sizeof g_dumpPath)) {
    std::wstring wide = WidenAcp(g_dumpPath);
    if (wide.size() <= static_cast<size_t>(kMaxCrashDumpPath))
      std::memcpy(g_wideDumpPath, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  }
  SetUnhandledExceptionFilter(&CrashFilter);
  return true;
}

const char* CrashDumpPath() { return g_dumpPath; }

// Exceptions are handled on the crashing thread's own stack: no second stack is needed.
CrashAltStack::CrashAltStack() {}
CrashAltStack::~CrashAltStack() {}

/*
 * Gives the Windows service tests disposable resources and a way to rerun this program as a child.
 * ScratchDir and ScratchKey take names from one shared counter joined with the process id, and
 * each removes its directory or registry tree in its destructor. RunSelf starts this executable
 * again with a gtest filter and one environment variable, and discards the child's output.
 */
#include "WinTestSupport.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/windows/WideText.h"

namespace {
// Incremented atomically, so no two scratch objects in one run get the same number.
std::atomic<int> g_counter{0};
}

ScratchDir::ScratchDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // create_directory returns false for a name that already exists, so a clash moves on to the next
  // number; after 100 failures m_path stays empty.
  for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
    std::filesystem::path dir = base / ("qrv-wintest-" + std::to_string(GetCurrentProcessId()) +
                                        "-" + std::to_string(g_counter++));
    if (std::filesystem::create_directory(dir, error)) m_path = dir.string();
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

ScratchKey::ScratchKey()
    : m_subkey("Software\\QrvTest-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(g_counter++)) {}

// The key is removed with its whole subtree, and the result is ignored.
ScratchKey::~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, WidenAcp(m_subkey).c_str()); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

int RunSelf(const std::string& filter, const char* name, const std::string& value,
            DWORD limitMs) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
  std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + WidenAcp(filter);
  // CreateProcessW gets a null environment, so the child inherits this process's variables; the
  // variable is cleared again right after the start.
  SetEnvironmentVariableA(name, value.c_str());
  // The child's output (and the system's report of its crash) is not this test's output.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = startup.hStdError = null;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  SetEnvironmentVariableA(name, nullptr);
  if (!started) return -1;
  DWORD code = static_cast<DWORD>(-1);
  // On a timeout or a failed wait the child is killed and code stays -1.
  if (WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, static_cast<UINT>(-1));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

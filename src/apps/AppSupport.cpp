#include "apps/AppSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include "addin/DataDirShimServices.h"
#include "capture/MapiCapture.h"
#include "host/MessageFileOpen.h"
#include "model/QrvMessage.h"

const char* const kRequiredDataFiles[2] = {"collab/extended_urls.xml", "common/numeric_match.xml"};

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;        // growth step when the size is unknown
constexpr size_t kMaxMessageFileBytes = INT32_MAX;    // the message keeps its length in 32 bits

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

#ifdef _WIN32
// Messages are bytes: files are read without the C library's text-mode translation.
constexpr int kReadFlags = O_RDONLY | O_BINARY;

// The directory of the running program file (in the ANSI code page, as the C library's file
// calls take it); empty when it cannot be found.
std::string ProgramDir(const char*) {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  const std::string file(path, n);
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

void SetEnvironment(const char* name, const char* value) { ::_putenv_s(name, value); }
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;

// The directory of the running program file; empty when it cannot be found.
std::string ProgramDir(const char* argv0) {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string file;
  if (n > 0) {
    file.assign(path, static_cast<size_t>(n));
  } else if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr &&
             ::realpath(argv0, path) != nullptr) {
    file = path;
  }
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

void SetEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }
#endif

// Reads the whole descriptor into bytes: a regular file straight into a buffer of its size
// (one byte more, so that growing is not needed), and once that many bytes are in, without
// asking again for the end (the file as it was when opened); pipes enlarge it as they go.
bool ReadAll(int fd, std::string& bytes, std::string& error) {
  struct stat info {};
  size_t capacity = kReadChunkBytes;
  size_t knownSize = 0;  // the size of a regular file, 0 when unknown
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = std::strerror(EISDIR);
      return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) < kMaxMessageFileBytes) {
      knownSize = static_cast<size_t>(info.st_size);
      capacity = knownSize + 1;
    }
  }
  bytes.assign(capacity, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() >= kMaxMessageFileBytes) {
        error = "too large to be a message";
        return false;
      }
      bytes.resize(std::min(bytes.size() + std::max(bytes.size(), kReadChunkBytes), kMaxMessageFileBytes));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    used += static_cast<size_t>(n);
    if (used == knownSize) break;
  }
  bytes.resize(used);
  return true;
}

}  // namespace

void UseProgramDataDir(const char* argv0) {
  const char* env = std::getenv("QRV_DATA_DIR");
  if (env != nullptr && *env != '\0') return;
  const std::string dir = ProgramDir(argv0);
  if (dir.empty()) return;
  for (const char* relative : {"/../share/quorvane", "/data"}) {
    const std::string candidate = dir + relative;
    if (IsDirectory(candidate)) {
      SetEnvironment("QRV_DATA_DIR", candidate.c_str());
      return;
    }
  }
}

bool DataDirForRun(const std::string& requested, std::string& dataDir, std::string& error) {
  if (!requested.empty()) {
    SetEnvironment("QRV_DATA_DIR", requested.c_str());  // the analyzers read it too
    dataDir = requested;
  } else {
    const char* env = std::getenv("QRV_DATA_DIR");
    dataDir = env != nullptr ? env : "";
  }
  if (dataDir.empty()) {
    error = "no data folder found (install qrv, or set QRV_DATA_DIR or --data)";
    return false;
  }
  for (const char* file : kRequiredDataFiles) {
    const std::string path = dataDir + "/" + file;
    if (::access(path.c_str(), R_OK) != 0) {
      error = "data folder " + dataDir + ": " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::unique_ptr<COutlookShimServices> MakeCommandLineServices(const std::string& dataDir) {
  return std::make_unique<DataDirShimServices>(dataDir);
}

bool ReadInputBytes(const std::string& path, std::string& bytes, std::string& error) {
  if (path == "-") return ReadAll(STDIN_FILENO, bytes, error);
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = ReadAll(fd, bytes, error);
  ::close(fd);
  return ok;
}

std::unique_ptr<QrvMessage> LoadMessageBytes(std::string bytes, bool raw, std::string& error) {
  if (raw) return std::make_unique<QrvMessage>(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::unique_ptr<IMessage> item = OpenMessageBytes(std::move(bytes), &error);
  if (!item) {
    if (error.empty()) error = "cannot be opened as a mail item";
    return nullptr;
  }
  std::unique_ptr<QrvMessage> message(getEmailMessage(item.get()));
  if (!message) error = "no message could be captured from it";
  return message;
}

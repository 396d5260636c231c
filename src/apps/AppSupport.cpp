#include "apps/AppSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "addin/DataDirShimServices.h"
#include "capture/MapiCapture.h"
#include "host/MessageFileOpen.h"
#include "model/QrvMessage.h"


namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;        // growth step when the size is unknown
constexpr size_t kMaxMessageFileBytes = INT32_MAX;    // the message keeps its length in 32 bits

}  // namespace

std::unique_ptr<COutlookShimServices> MakeCommandLineServices(const std::string& dataDir) {
  return std::make_unique<DataDirShimServices>(dataDir);
}

std::unique_ptr<QrvMessage> LoadMessageFile(const std::string& path, bool raw, std::string& error) {
  if (!raw) {
    std::unique_ptr<IMessage> item = OpenMessageFile(path.c_str(), &error);
    if (!item) {
      if (error.empty()) error = "cannot be opened as a mail item";
      return nullptr;
    }
    std::unique_ptr<QrvMessage> message(getEmailMessage(item.get()));
    if (!message) error = "no message could be captured from it";
    return message;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Read straight into a buffer sized from the file (one byte more, so that the end of a
  // regular file is seen without growing); pipes and growing files enlarge it as they go.
  // A stream copying byte by byte cost as much as parsing a small message.
  struct stat info {};
  size_t capacity = kReadChunkBytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) < kMaxMessageFileBytes)
    capacity = static_cast<size_t>(info.st_size) + 1;
  std::string bytes(capacity, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() >= kMaxMessageFileBytes) {
        ::close(fd);
        error = "too large to be a message";
        return nullptr;
      }
      bytes.resize(std::min(bytes.size() + std::max(bytes.size(), kReadChunkBytes), kMaxMessageFileBytes));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      error = "read error";
      return nullptr;
    }
    used += static_cast<size_t>(n);
  }
  bytes.resize(used);
  ::close(fd);
  return std::make_unique<QrvMessage>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

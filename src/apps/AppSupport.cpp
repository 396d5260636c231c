#include "apps/AppSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "addin/COutlookShimServices.h"
#include "capture/MapiCapture.h"
#include "model/QrvMessage.h"
#include "platform/MessagePropertyStore.h"

namespace {

class CommandLineServices : public COutlookShimServices {
 public:
  explicit CommandLineServices(std::string dataDir)
      : m_dataDir(std::move(dataDir)) {}

  bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) override {
    out.Assign(m_dataDir.c_str());
    for (const char* part : {subdir, fileName}) {
      if (part == nullptr || *part == '\0') continue;
      out.EnsureTrailingSlash();
      out.Append(part);
    }
    return std::ifstream(out.CStr()).good();
  }

 private:
  std::string m_dataDir;
};

}  // namespace

std::unique_ptr<COutlookShimServices> MakeCommandLineServices(const std::string& dataDir) {
  std::string dir = dataDir;
  if (dir.empty()) {
    const char* env = std::getenv("QRV_DATA_DIR");
    dir = env != nullptr && *env != '\0' ? env : QRV_DATA_DIR;
  }
  return std::make_unique<CommandLineServices>(dir);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return nullptr;
  }
  return std::make_unique<QrvMessage>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

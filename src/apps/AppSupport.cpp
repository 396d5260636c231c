#include "apps/AppSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "addin/DataDirShimServices.h"
#include "capture/MapiCapture.h"
#include "model/QrvMessage.h"
#include "platform/MessagePropertyStore.h"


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

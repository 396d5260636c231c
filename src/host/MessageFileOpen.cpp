// OpenMessageFile: a file starting with the Compound File signature is a .msg item, every
// other file an RFC 822 message.
#include "host/MessageFileOpen.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/MsgCompoundFile.h"
#include "host/MsgFileStore.h"
#include "host/Rfc822Store.h"

namespace {
// Files over 512 MiB (536,870,912 bytes) are refused after a seek and before any byte is read.
constexpr std::streamoff kMaxMessageFile = 512ll << 20;  // larger files are not mail items
}

// Bytes too short to hold the 8-byte signature fail the test and go to the RFC 822 reader.
std::unique_ptr<IMessage> OpenMessageBytes(std::string bytes, std::string* error) {
  if (MsgCompoundFile::HasSignature(bytes.data(), bytes.size()))
    return OpenMsgFile(std::move(bytes), error);
  return OpenRfc822Message(std::move(bytes), error);
}

std::unique_ptr<IMessage> OpenMessageFile(const char* path, std::string* error) {
  if (!path) {
    if (error) *error = "no file name";
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 when the position cannot be had, which the size < 0 test turns into an error.
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxMessageFile) {
    if (error) *error = std::string(path) + ": not a readable file of a usable size";
    return nullptr;
  }
  in.seekg(0);
  // An empty file skips the read and reaches OpenMessageBytes as an empty string, so the RFC 822
  // reader decides what to make of it.
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) {
    if (error) *error = std::string("cannot read ") + path;
    return nullptr;
  }
  return OpenMessageBytes(std::move(bytes), error);
}

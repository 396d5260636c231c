// Fuzz target: the whole capture over an arbitrary file, as `qrv thumbprints` does it: the
// bytes open as a .msg item or an RFC 822 message, and getEmailMessage rebuilds the MIME
// message, which is then serialised.
#include <cstdint>
#include <string>

#include "capture/MapiCapture.h"
#include "host/MessageFileOpen.h"
#include "model/QrvMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<IMessage> item =
      OpenMessageBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!item) return 0;
  QrvMessage* message = getEmailMessage(item.get());
  if (message) {
    message->getMessageText();
    message->getPlainText();
    message->getHtmlText();
    message->getAttachmentNames();
  }
  delete message;
  return 0;
}

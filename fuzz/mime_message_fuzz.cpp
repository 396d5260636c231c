// Message parsing with every view computed: the header splitter, multipart splitting at
// every level, transfer decoding of every part, charsets, attachments, inline parts, the
// subject, addresses, dates and the sender IP, then the serialisation of the tree.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/QrvMessage.h"
#include "model/QrvMimeMultipart.h"

namespace {

// Reads every view of a part and its children (the depth is bounded by the parser).
void Walk(QrvMimeBodyPart* part) {
  const QrvString* decoded = part->getDecodedBody();
  const QrvString* body = part->getBody();
  if (part->getMultipart() != nullptr && (decoded != nullptr || body != nullptr)) std::abort();
  part->getCharset();
  part->charsetWasOverridden();
  part->isBodyOfType("text/plain");
  part->getContentId();
  std::unique_ptr<QrvString> text(part->getBodyText());
  QrvMimeMultipart* multipart = part->getMultipart();
  if (multipart == nullptr) return;
  multipart->getPreamble();
  for (int32_t i = 0; i < multipart->getPartCount(); ++i) Walk(multipart->getPart(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QrvMessage message(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  message.prepareAll();
  Walk(&message);
  message.getHtmlText();
  message.getHtmlCharset();
  message.getRenderedTextLatin1(1);
  message.getPlainTextUtf16();
  message.getSenderIp();
  message.getMessageId();
  message.getDate();
  message.getInlineImageTypes();
  message.getAttachmentImageIndexes();
  for (int32_t i = 0; i < message.getAttachmentCount(); ++i) {
    int32_t length = -1;
    if (message.getAttachmentContent(i, &length) == nullptr || length < 0) std::abort();
  }
  std::unique_ptr<QrvAddressVector> from(message.getFrom());
  std::unique_ptr<QrvAddressVector> to(message.getRecipients(QrvMessage::kTo));
  QrvString out;
  message.writeTo(out);
  return 0;
}

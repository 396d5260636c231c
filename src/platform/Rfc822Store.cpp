/*
 * Opens a message from raw RFC 822 bytes: the builder fills StoredMessageData, and only on its
 * success is a StoredMessage returned, else null.
 */
#include "platform/Rfc822Store.h"

bool BuildRfc822Properties(const std::string&, StoredMessageData*, std::string* error) {
  if (error) *error = "RFC 822 files are not supported yet";
  return false;
}

std::unique_ptr<IMessage> OpenRfc822Message(std::string bytes, std::string* error) {
  StoredMessageData data;
  if (!BuildRfc822Properties(bytes, &data, error)) return nullptr;
  return std::make_unique<StoredMessage>(std::move(data));
}

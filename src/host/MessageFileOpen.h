// Opening a message file of the mail store: a file starting with the Compound File signature
// is a .msg item, every other file an RFC 822 message.
#pragma once

#include <memory>
#include <string>

#include "platform/MessagePropertyStore.h"

// Opens a .msg file (Compound File signature) or an RFC 822 file as a message. Null when
// the file cannot be read or is not a usable message; *error (optional) then says why.
std::unique_ptr<IMessage> OpenMessageFile(const char* path, std::string* error = nullptr);
std::unique_ptr<IMessage> OpenMessageBytes(std::string bytes, std::string* error = nullptr);

// The message property store of an RFC 822 file: the properties a mail store holds after
// delivering that message (see Rfc822Store.cpp for the list).
#pragma once

#include <memory>
#include <string>

#include "host/MessagePropertyBag.h"

// Builds the stored properties of an RFC 822 message text. False with a reason in *error
// when nothing usable could be built.
bool BuildRfc822Properties(const std::string& text, StoredMessageData* data, std::string* error);

// Opens RFC 822 bytes as a message; null on failure (reason in *error).
std::unique_ptr<IMessage> OpenRfc822Message(std::string bytes, std::string* error = nullptr);

// The message property store (platform/MessagePropertyStore.h) over the host's message
// object of the component ABI: the capture reads a mail item through it as through any store.
#pragma once

#include <memory>

#include "platform/ComponentAbi.h"
#include "platform/MessagePropertyStore.h"

// Takes over the reference to message.
std::unique_ptr<IMessage> NewAbiMessage(QrvMapiProp* message);

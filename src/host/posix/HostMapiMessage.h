// A mail item's message (the property store opened from its file) as the component ABI's
// QrvMapiProp, the object the item's MAPIOBJECT hands to the add-in.
#pragma once

#include <memory>

#include "platform/ComponentAbi.h"
#include "platform/MessagePropertyStore.h"

// One reference; the object owns message.
QrvMapiProp* NewHostMapiMessage(std::unique_ptr<IMessage> message);

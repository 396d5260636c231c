// Capture of a mail store item as a MIME message from its MAPI properties.
#pragma once

class IMessage;  // the message property store (platform/MessagePropertyStore.h)
class QrvMessage;

// Rebuilds the item as RFC 822 / MIME text and parses it. Returns a new heap message the
// caller deletes, or null when no message was built.
QrvMessage* getEmailMessage(IMessage* message);

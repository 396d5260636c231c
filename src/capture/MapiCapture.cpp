// Placeholder capture until the MAPI extraction lands: builds no message.
#include "capture/MapiCapture.h"

QrvMessage* getEmailMessage(IMessage*) { return nullptr; }

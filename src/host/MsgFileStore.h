// The message property store of a .msg file (an Outlook item saved as a Compound File):
// the root storage holds the message's properties, "__recip_version1.0_#N" and
// "__attach_version1.0_#N" storages those of recipients and attachments. In each storage
// the stream "__properties_version1.0" lists every property with its fixed-size value, and
// each string or binary value sits in a stream "__substg1.0_TTTTYYYY" (tag id, type).
//
// Hostile input: the container reader bounds every chain (MsgCompoundFile.h); property
// records are read only within their stream; counts of storages and properties are capped.
#pragma once

#include <memory>
#include <string>

#include "host/MessagePropertyBag.h"
#include "host/MsgCompoundFile.h"

constexpr size_t kMsgMaxAttachments = 4096;  // attachment storages read at most
constexpr size_t kMsgMaxRecipients = 4096;   // recipient storages read at most

// Reads the properties of one message (root or embedded) into *data. False, with a reason
// in *error, when the container is not a message.
bool ReadMsgMessage(const MsgCompoundFile& file, uint32_t storage, bool topLevel,
                    StoredMessageData* data, std::string* error);

// Opens .msg bytes as a message; null on failure (reason in *error).
std::unique_ptr<IMessage> OpenMsgFile(std::string bytes, std::string* error = nullptr);

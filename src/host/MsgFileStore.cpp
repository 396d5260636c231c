// The .msg file store; see MsgFileStore.h for the layout.
#include "host/MsgFileStore.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/MessageCodePages.h"

namespace {

// Each storage must hold a stream with exactly this name (ASCII case ignored); ReadMsgMessage
// rejects a storage without it.
constexpr const char* kPropertiesStream = "__properties_version1.0";
constexpr const char* kValuePrefix = "__substg1.0_";
constexpr const char* kRecipientPrefix = "__recip_version1.0_#";
constexpr const char* kAttachmentPrefix = "__attach_version1.0_#";
constexpr size_t kRecordSize = 16;          // tag, flags, 8-byte value
constexpr size_t kTopHeaderSize = 32;       // properties stream header of the top message
constexpr size_t kEmbeddedHeaderSize = 24;  // ... of an embedded message
constexpr size_t kChildHeaderSize = 8;      // ... of an attachment or recipient
constexpr size_t kMaxProperties = 65536;    // property records read per storage at most

// Little-endian 32-bit read of p[0..3]; callers must ensure four bytes exist. Example: bytes 1F 00
// 37 00 give 0x0037001F.
uint32_t Le32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8) |
                               (static_cast<uint8_t>(p[2]) << 16)) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Parses up to `digits` hex digits that make up the rest of text; false otherwise.
bool ParseHex(const std::string& text, size_t from, size_t digits, uint32_t* value) {
  // Exactly `digits` characters must follow `from`, so a longer or shorter name is rejected.
  // Example: "__substg1.0_0037001F" has a 12-character prefix and 20 characters in all, so its 8
  // digits give 0x0037001F. Eight digits always fit in 32 bits.
  if (text.size() != from + digits) return false;
  uint32_t v = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// The fixed-size values of the properties stream.
void ReadFixedProperties(const std::string& stream, size_t headerSize, MessagePropertyBag* bag) {
  if (stream.size() < headerSize) return;
  // Only whole records count, capped at kMaxProperties. Example: an 82-byte top-level stream gives
  // (82 - 32) / 16 = 3 records, and the 2 trailing bytes are ignored.
  size_t count = std::min((stream.size() - headerSize) / kRecordSize, kMaxProperties);
  for (size_t i = 0; i < count; ++i) {
    // A record holds the tag at offset 0, flags at 4 (not read) and the value at 8..15.
    const char* r = stream.data() + headerSize + i * kRecordSize;
    uint32_t tag = Le32(r);
    SPropValue v;
    v.ulPropTag = tag;
    switch (PROP_TYPE(tag)) {
      case PT_SHORT:
        // The low 16 bits are sign-extended, so 0xFFFF becomes -1.
        v.l = static_cast<int16_t>(Le32(r + 8) & 0xFFFF);
        break;
      case PT_LONG:
      case PT_ERROR:
        v.l = static_cast<int32_t>(Le32(r + 8));
        break;
      case PT_BOOLEAN:
        v.l = (Le32(r + 8) & 0xFFFF) != 0 ? 1 : 0;
        break;
      case PT_I8:
      case PT_SYSTIME:
      case PT_CURRENCY:
        // The low half comes first, at offset 8, and the high half at 12.
        v.li = static_cast<int64_t>(static_cast<uint64_t>(Le32(r + 8)) |
                                    (static_cast<uint64_t>(Le32(r + 12)) << 32));
        break;
      case PT_DOUBLE:
      case PT_APPTIME: {
        uint64_t bits = static_cast<uint64_t>(Le32(r + 8)) | (static_cast<uint64_t>(Le32(r + 12)) << 32);
        std::memcpy(&v.dbl, &bits, sizeof bits);
        break;
      }
      case PT_FLOAT: {
        uint32_t bits = Le32(r + 8);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // A float is widened and stored in the double member.
        v.dbl = f;
        break;
      }
      default:
        // Skips Set, so strings, binary and other types get no entry from this stream.
        continue;  // variable-size values come from their own streams
    }
    bag->Set(std::move(v));
  }
}

// A "__substg1.0_TTTTYYYY" stream: strings lose their terminators.
void ReadValueStream(const MsgCompoundFile& file, uint32_t id, uint32_t tag,
                     MessagePropertyBag* bag) {
  uint32_t type = PROP_TYPE(tag);
  // Other types are ignored here even when their stream exists.
  if (type != PT_STRING8 && type != PT_UNICODE && type != PT_BINARY && type != PT_CLSID) return;
  std::string bytes;
  if (!file.ReadStream(id, &bytes)) return;  // a damaged stream leaves the property out
  if (type == PT_STRING8) {
    // PT_STRING8 ends at its first NUL; bytes after it are dropped.
    size_t end = bytes.find('\0');
    if (end != std::string::npos) bytes.resize(end);
    bag->Set(SPropValue::String8(tag, std::move(bytes)));
  } else if (type == PT_UNICODE) {
    bag->Set(SPropValue::Unicode(tag, MessageCodePages::Utf16LeUntilZero(bytes)));
  } else {
    // PT_BINARY and PT_CLSID are kept as the raw stream bytes.
    bag->Set(SPropValue::Binary(tag, std::move(bytes)));
  }
}

// Reads the properties of one storage into bag. Child storages of recipients and
// attachments are returned (sorted by their number) for the caller.
void ReadStorage(const MsgCompoundFile& file, uint32_t storage, size_t headerSize,
                 MessagePropertyBag* bag, std::vector<std::pair<uint32_t, uint32_t>>* recipients,
                 std::vector<std::pair<uint32_t, uint32_t>>* attachments) {
  for (uint32_t id : file.Children(storage)) {
    const MsgCompoundFile::Entry& entry = file.At(id);
    std::string name = MsgCompoundFile::NameToAscii(entry.name);
    // Holds the full property tag for value streams, or the hex number of a recipient or
    // attachment storage.
    uint32_t number = 0;
    if (entry.type == MsgCompoundFile::kStream) {
      // The prefix test plus the length check make this an exact, case-insensitive name match.
      if (StartsWithNoCase(name, kPropertiesStream) && name.size() == std::strlen(kPropertiesStream)) {
        std::string stream;
        if (file.ReadStream(id, &stream)) ReadFixedProperties(stream, headerSize, bag);
      } else if (StartsWithNoCase(name, kValuePrefix) &&
                 ParseHex(name, std::strlen(kValuePrefix), 8, &number)) {
        // number is the whole tag, with the id in the high 16 bits and the type in the low 16.
        ReadValueStream(file, id, number, bag);
      }
    } else if (entry.type == MsgCompoundFile::kStorage) {
      // Callers pass null lists for recipient and attachment storages, so storages nested in those
      // are not collected. Storages past the cap are skipped without an error.
      if (recipients && StartsWithNoCase(name, kRecipientPrefix) &&
          ParseHex(name, std::strlen(kRecipientPrefix), 8, &number) &&
          recipients->size() < kMsgMaxRecipients)
        recipients->emplace_back(number, id);
      else if (attachments && StartsWithNoCase(name, kAttachmentPrefix) &&
               ParseHex(name, std::strlen(kAttachmentPrefix), 8, &number) &&
               attachments->size() < kMsgMaxAttachments)
        attachments->emplace_back(number, id);
      else if (StartsWithNoCase(name, kValuePrefix) && ParseHex(name, std::strlen(kValuePrefix), 8, &number) &&
               PROP_TYPE(number) == PT_OBJECT)
        bag->Set(SPropValue::Long(number, 0));  // an embedded object: present, not served
    }
  }
  // Pairs sort by their hex number first, so "#0000000A" follows "#00000002" whatever the
  // directory tree order.
  if (recipients) std::sort(recipients->begin(), recipients->end());
  if (attachments) std::sort(attachments->begin(), attachments->end());
}

}  // namespace

bool ReadMsgMessage(const MsgCompoundFile& file, uint32_t storage, bool topLevel,
                    StoredMessageData* data, std::string* error) {
  // Looked up before any reading, so a container without the stream fills nothing into *data.
  if (file.FindChild(storage, kPropertiesStream) == MsgCompoundFile::kNoEntry) {
    if (error) *error = "no property stream: not an Outlook item";
    return false;
  }
  std::vector<std::pair<uint32_t, uint32_t>> recipients, attachments;
  // The fixed records start after 32 header bytes in the top message and after 24 in an embedded
  // one.
  ReadStorage(file, storage, topLevel ? kTopHeaderSize : kEmbeddedHeaderSize, &data->properties,
              &recipients, &attachments);
  for (const auto& [number, id] : recipients) {
    data->recipients.emplace_back();
    // Each child storage gets its own bag with an 8-byte header and no further recipient or
    // attachment lists.
    ReadStorage(file, id, kChildHeaderSize, &data->recipients.back(), nullptr, nullptr);
  }
  for (const auto& [number, id] : attachments) {
    data->attachments.emplace_back();
    ReadStorage(file, id, kChildHeaderSize, &data->attachments.back(), nullptr, nullptr);
  }
  // What a mail store computes itself rather than keeps: whether attachments exist, and
  // what the store supports.
  if (!data->properties.Has(PROP_ID(PR_HASATTACH)))
    data->properties.Set(SPropValue::Bool(PR_HASATTACH, !data->attachments.empty()));
  // Values stored in the file win; defaults fill only missing properties.
  if (!data->properties.Has(PROP_ID(PR_STORE_SUPPORT_MASK)))
    data->properties.Set(SPropValue::Long(PR_STORE_SUPPORT_MASK,
                                          static_cast<int32_t>(STORE_RTF_OK | STORE_UNICODE_OK)));
  return true;
}

std::unique_ptr<IMessage> OpenMsgFile(std::string bytes, std::string* error) {
  std::unique_ptr<MsgCompoundFile> file = MsgCompoundFile::Open(std::move(bytes), error);
  if (!file) return nullptr;
  StoredMessageData data;
  // The root storage is entry 0. Open has already put any failure reason into *error.
  if (!ReadMsgMessage(*file, file->Root(), true, &data, error)) return nullptr;
  return std::make_unique<StoredMessage>(std::move(data));
}

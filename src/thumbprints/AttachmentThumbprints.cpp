// Steps 4 and 5: digests of the contents of attachments ("VRunkn.j") and of inline objects
// followed by attachments ("ATunkn.j"), with the file names as "plain." twins. Only objects
// that the image recognition does not claim (a name with a non-image extension) qualify, of
// 20 bytes to 1 MiB, at most five of each family.
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/ImageThumbprints.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace engine {
namespace {

// Adds "<family>.j" (and its twin) for one object when it qualifies; returns true then.
bool AddObjectDigest(QrvStringMap& table, const char* family, int j, const char* content,
                     int32_t length, const QrvString* name) {
  if (content == nullptr || length < kMinObjectBytes || length > kMaxObjectBytes) return false;
  const char* fileName = name != nullptr && !name->IsEmpty() ? name->CStr() : nullptr;
  if (RecogniseImage(fileName, reinterpret_cast<const uint8_t*>(content), length, nullptr, nullptr))
    return false;
  QrvString key(family);
  key.AppendInt(j);
  table.Set(key.CStr(), ThumbprintDigest(content, length).CStr());
  if (fileName != nullptr) {
    QrvString plainKey("plain.");
    plainKey.Append(key);
    table.Set(plainKey.CStr(), fileName);
  }
  return true;
}

// Objects of one list (inline or attached) in order, continuing the index j.
void AddList(QrvMessage& message, QrvStringMap& table, const char* family, bool inlineList, int& j) {
  const int32_t count = inlineList ? message.getInlineCount() : message.getAttachmentCount();
  const QrvStringVector& names = inlineList ? message.getInlineNames() : message.getAttachmentNames();
  for (int32_t i = 0; i < count && j < kMaxObjectDigests; ++i) {
    int32_t length = 0;
    const char* content = inlineList ? message.getInlineContent(i, &length)
                                     : message.getAttachmentContent(i, &length);
    if (AddObjectDigest(table, family, j, content, length, names.At(i))) ++j;
  }
}

}  // namespace

void getAttachmentThumbprints(QrvMessage& message, QrvStringMap& table) {
  int j = 0;
  AddList(message, table, "VRunkn.", false, j);
}

void AddAttachmentDigests(QrvMessage& message, QrvStringMap& table) {
  int j = 0;
  AddList(message, table, "ATunkn.", true, j);
  if (j < kMaxObjectDigests) AddList(message, table, "ATunkn.", false, j);
}

}  // namespace engine

// Steps 4 and 5: digests of the contents of attachments ("VRunkn.j") and of inline objects
// followed by attachments ("ATunkn.j"), with the file names as "plain." twins. Only objects
// that the image recognition does not claim (a name with a non-image extension) qualify, of
// 20 bytes to 1 MiB, at most five of each family.
#include <utility>
#include <vector>

#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/ImageThumbprints.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace engine {
namespace {

// The attachments are walked by both families: each one's digest is computed once and kept
// here by its index in the attachment list (inline objects are walked once only).
class AttachmentDigests {
 public:
  const QrvString& Of(int32_t index, const char* content, int32_t length) {
    for (const auto& [i, digest] : done_)
      if (i == index) return digest;
    done_.emplace_back(index, ThumbprintDigest(content, length));
    return done_.back().second;
  }

 private:
  std::vector<std::pair<int32_t, QrvString>> done_;
};

// Adds "<family>.j" (and its twin) for one object when it qualifies; returns true then.
// `digests` is null for inline objects.
bool AddObjectDigest(QrvStringMap& table, const char* family, int j, int32_t index,
                     const char* content, int32_t length, const QrvString* name,
                     AttachmentDigests* digests) {
  if (content == nullptr || length < kMinObjectBytes || length > kMaxObjectBytes) return false;
  const char* fileName = name != nullptr && !name->IsEmpty() ? name->CStr() : nullptr;
  if (RecogniseImage(fileName, reinterpret_cast<const uint8_t*>(content), length, nullptr, nullptr))
    return false;
  QrvString key(family);
  key.AppendInt(j);
  if (digests != nullptr)
    table.Set(key.CStr(), digests->Of(index, content, length).CStr());
  else
    table.Set(key.CStr(), ThumbprintDigest(content, length).CStr());
  if (fileName != nullptr) {
    QrvString plainKey("plain.");
    plainKey.Append(key);
    table.Set(plainKey.CStr(), fileName);
  }
  return true;
}

// Objects of one list (inline or attached) in order, continuing the index j.
void AddList(QrvMessage& message, QrvStringMap& table, const char* family, bool inlineList,
             int& j, AttachmentDigests& digests) {
  const int32_t count = inlineList ? message.getInlineCount() : message.getAttachmentCount();
  const QrvStringVector& names = inlineList ? message.getInlineNames() : message.getAttachmentNames();
  for (int32_t i = 0; i < count && j < kMaxObjectDigests; ++i) {
    int32_t length = 0;
    const char* content = inlineList ? message.getInlineContent(i, &length)
                                     : message.getAttachmentContent(i, &length);
    if (AddObjectDigest(table, family, j, i, content, length, names.At(i),
                        inlineList ? nullptr : &digests))
      ++j;
  }
}

}  // namespace

void AddObjectDigests(QrvMessage& message, QrvStringMap& table) {
  AttachmentDigests digests;
  int j = 0;
  AddList(message, table, "VRunkn.", false, j, digests);
  j = 0;
  AddList(message, table, "ATunkn.", true, j, digests);
  if (j < kMaxObjectDigests) AddList(message, table, "ATunkn.", false, j, digests);
}

}  // namespace engine

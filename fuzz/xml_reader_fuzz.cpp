// The XML reader wrapper over arbitrary documents, with a reader that uses every tag.
#include <cstdint>

#include "model/QrvXmlParserEx.h"

namespace {
class Reader : public QrvXmlParserEx {
 public:
  long sum = 0;
  void beginElement(xmlTag* tag) override {
    sum += static_cast<long>(tag->getAttrInt("n", 0)) + tag->depth + tag->path.Length();
    sum += tag->getAttrBool("b", false) ? 1 : 0;
    if (tag->getAttr("a", nullptr) != nullptr) ++sum;
  }
  void elementText(xmlTag* tag) override { sum += tag->text.Length(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  Reader reader;
  reader.parse(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  reader.parse(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));  // reused
  return 0;
}

// The JPEG header parser and its feature text over arbitrary bytes; image recognition and
// the file signatures over the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "thumbprints/ImageHeaders.h"
#include "thumbprints/ImageThumbprints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2 << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  auto header = std::make_unique<JpegHeader>();
  if (ParseJpeg(data, n, header.get())) {
    QrvString text;
    JpegFeatureText(text, *header);
  }
  int type = -1;
  bool same = false;
  if (RecogniseImage("image.jpeg", data, n, &type, &same) && (type < 0 || type > 18)) std::abort();
  QrvString category, extension, description;
  MatchFileSignature(data, n, category, extension, description);
  return 0;
}

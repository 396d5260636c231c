// The HTML renderer over arbitrary bytes, in both modes, with the results read back; and
// the attribute lookup over the bytes taken as a tag text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "thumbprints/HtmlTextRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const auto n = static_cast<int32_t>(size);

  HtmlTextRenderer full;
  full.RenderHtml(bytes, n, false);
  HtmlTextRenderer visible;
  visible.RenderHtml(bytes, n, true);
  // Both runs take the same path; the visible one only leaves hidden bytes out.
  if (visible.Length() > full.Length()) std::abort();
  if (visible.HasHiddenContent() != full.HasHiddenContent()) std::abort();
  if (visible.Items().size() != full.Items().size()) std::abort();
  if (!visible.HasHiddenContent() && !visible.Equals(full)) std::abort();
  for (const HtmlItem& item : visible.Items())
    if (item.kind < 1 || item.kind > 18 || item.text.Length() >= kMaxItemText) std::abort();
  QrvStringVector& links = visible.LinkTexts();
  if (links.Count() > static_cast<int32_t>(visible.Items().size())) std::abort();
  const QrvString& features = visible.FeatureList();
  if (features.Length() > 0 && features.CStr()[features.Length() - 1] != '\n') std::abort();

  // A second run on the same renderer gives the same text as a fresh one.
  full.RenderHtml(bytes, n, true);
  if (!full.Equals(visible)) std::abort();

  std::vector<char> tag(bytes, bytes + (size < kMaxTagText ? size : kMaxTagText));
  tag.push_back('\0');
  const auto tagLength = static_cast<int32_t>(tag.size() - 1);
  for (const char* name : {"href=", "src=", "http", "style="}) {
    const int32_t at = FindAttributeValue(tag.data(), tagLength, name);
    if (at >= tagLength) std::abort();
  }
  return 0;
}

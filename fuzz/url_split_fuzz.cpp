// Fuzz target: URL words taken apart (SplitUrl, ExtractRegisteredDomain, GetEmailDomain,
// FindUrlStart) and the built-in URL templates applied to them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analyzers/UrlParts.h"
#include "analyzers/UrlTemplates.h"
#include "analyzers/UrlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = (LoadUrlTemplates(QrvString("")), true);
  (void)loaded;
  // The functions take terminated texts: cut at the first zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QrvString url(text.c_str());

  FindUrlStart(text.c_str(), true);
  FindUrlStart(text.c_str(), false);
  if (auto parts = SplitUrl(url)) {
    for (int32_t i = 0; i < parts->labels->Count(); ++i) (void)parts->labels->At(i)->Length();
  }
  if (auto parts = ExtractRegisteredDomain(url)) (void)parts->domain->domain.Length();
  const char* domain = nullptr;
  const char* registered = nullptr;
  if (GetEmailDomain(text.c_str(), &domain, &registered)) (void)(domain <= registered);
  QrvString host(url);
  GetDomainParts(host, true);
  QrvStringVector outputs;
  ApplyUrlTemplates(url, outputs);
  return 0;
}

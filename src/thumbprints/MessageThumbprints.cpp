// The engine: initialisation and the seven steps of a message's thumbprint table, in the
// order the report format depends on.
#include "thumbprints/MessageThumbprints.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "analyzers/NumericMatcher.h"
#include "analyzers/UrlTemplates.h"
#include "model/QrvMessage.h"
#include "support/QrvShimServices.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/HtmlTextRenderer.h"
#include "thumbprints/ImageThumbprints.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {


constexpr int kTraceLine = 2048;  // trace lines are cut here

// The key is the prefix followed by the suffix, so "TT" plus "raw" gives "TTraw".
void AddTextDigest(QrvStringMap& table, const char* prefix, const char* suffix, const QrvString& bytes) {
  QrvString key(prefix);
  key.Append(suffix);
  table.Set(key.CStr(), ThumbprintDigest(bytes).CStr());
}

bool HasLanguageOrScriptKey(const QrvStringMap& table, const char* prefix) {
  // If any of these ten language or script keys exists for the prefix, the raw fallback is
  // suppressed.
  static const char* const kSuffixes[] = {"de", "en", "es", "arab", "cyrl", "grek", "hang", "hani", "hebr", "thai"};
  std::string key;  // a few bytes: kept in the string itself
  for (const char* suffix : kSuffixes) {
    key.assign(prefix).append(suffix);
    void* unused = nullptr;
    if (table.Lookup(key.c_str(), &unused)) return true;
  }
  return false;
}

}  // namespace

MessageThumbprints::MessageThumbprints() : IPMaskSet(true) {}
MessageThumbprints::~MessageThumbprints() = default;

void MessageThumbprints::Trace(const char* format, ...) const {
  if (m_services == nullptr) return;
  char line[kTraceLine];
  va_list args;
  va_start(args, format);
  // Output longer than 2047 characters is cut; the line is passed as a "%s" argument, so percent
  // signs in it are not read as formats.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  m_services->TraceNotice(__FILE__, __LINE__, "collab", "%s", line);
}

// Initialize must succeed before ComputeThumbprints does anything; it keeps the services for
// tracing and loads both data files.
bool MessageThumbprints::Initialize(QrvShimServices* hostServices) {
  if (hostServices == nullptr) return false;
  m_services = hostServices;
  Trace("Collab:using default dictionaries\n");
  QrvString path;
  hostServices->GetDataFilePath(path, "collab", "extended_urls.xml");
  LoadUrlTemplates(path);
  path.Clear();
  hostServices->GetDataFilePath(path, "common", "numeric_match.xml");
  m_matcher = LoadNumericMatcher(path);
  m_initialized = true;
  return true;
}

bool MessageThumbprints::ComputeThumbprints(QrvMessage* message, QrvStringMap* table, int, bool profile) {
  if (!m_initialized || message == nullptr || table == nullptr) return false;
  QrvMessage& msg = *message;

  // Step 1: language words, phone numbers and domains.
  const QrvString& subject = msg.getSubjectLatin1();
  const bool hasText = msg.hasPlainText();
  // The Latin-1 bodies feed step 1, and the UTF-8 bodies below feed the script split.
  const QrvString* text = hasText ? &msg.getPlainTextLatin1() : nullptr;
  const bool hasHtml = msg.hasHtml();
  const QrvString* html = hasHtml ? &msg.getRenderedTextLatin1(0) : nullptr;
  HtmlTextRenderer* renderer = hasHtml ? msg.getHtmlRenderer() : nullptr;
  const QrvStringVector* links = renderer != nullptr ? &renderer->LinkTexts() : nullptr;
  if (text != nullptr) {
    int32_t start = 0, end = 0;
    // When a framed block is found, only that block is used; end is inclusive, hence the + 1.
    if (engine::FindFramedBlock(*text, &start, &end))
      engine::AddWordThumbprints(*table, "TT", text->CStr() + start, end - start + 1);
    else
      engine::AddWordThumbprints(*table, "TT", text->CStr(), text->Length());
  }
  if (html != nullptr) engine::AddWordThumbprints(*table, "HT", html->CStr(), html->Length());
  engine::AddNumberAndDomainThumbprints(m_matcher.get(), *table, text, html, links,
                                        subject.Length() > 0 ? &subject : nullptr);

  // Steps 2 and 3: scripts, then raw text.
  QrvString plainParts[8], htmlParts[8];
  if (hasText) {
    const QrvString& utf8 = msg.getPlainText();
    engine::SplitByScript(utf8.CStr(), utf8.Length(), plainParts);
  }
  if (hasHtml) {
    const QrvString& utf8 = msg.getRenderedText(0);
    engine::SplitByScript(utf8.CStr(), utf8.Length(), htmlParts);
  }
  // A script part needs more than kMinScriptBytes bytes to get its own key.
  for (int s = 0; s < engine::kScriptCount; ++s) {
    if (plainParts[s].Length() > engine::kMinScriptBytes)
      AddTextDigest(*table, "TT", engine::ScriptCode(s), plainParts[s]);
    if (htmlParts[s].Length() > engine::kMinScriptBytes)
      AddTextDigest(*table, "HT", engine::ScriptCode(s), htmlParts[s]);
  }
  // The raw digest of all non-blank text is added only when no language or script key with that
  // prefix exists, so this must run after steps 1 to 3 have added theirs.
  if (!HasLanguageOrScriptKey(*table, "TT") && hasText &&
      plainParts[engine::kAllNonBlank].Length() > engine::kMinScriptBytes)
    AddTextDigest(*table, "TT", "raw", plainParts[engine::kAllNonBlank]);
  if (!HasLanguageOrScriptKey(*table, "HT") && hasHtml &&
      htmlParts[engine::kAllNonBlank].Length() > engine::kMinScriptBytes)
    AddTextDigest(*table, "HT", "raw", htmlParts[engine::kAllNonBlank]);

  // Steps 4 and 5: attachments and inline objects.
  engine::AddObjectDigests(msg, *table);

  // Step 6: the largest image, inline images first.
  bool added = false;
  // Attached images are tried only when inline images added no key; both start numbering at 0, so
  // keys come from one list at most.
  if (msg.getInlineImageTypes().Count() > 0) added = AddImageThumbprints(&msg, true, profile, table, 0);
  if (!added && msg.getAttachmentImageTypes().Count() > 0) AddImageThumbprints(&msg, false, profile, table, 0);

  // Step 7: relay and originating addresses.
  engine::AddReceivedAddressThumbprints(*this, msg, *table);
  // Returns true even when no key was added.
  return true;
}

// The views of QrvMessage made with the thumbprint engine's parts: the attachments' file
// signatures, the rendered HTML text (the HTML renderer), the image lists (image recognition),
// the sender IP (the reserved-address test of the analyzers), the thumbprint table (the engine)
// and prepareAll, which ends with the rendered views.
//
// They stay members of QrvMessage, so that the engine and every other caller keep asking the
// one message object and the views stay cached in it, but they are defined here, in the layer
// that owns the machinery, because the model sits below the analyzers and the engine: a program
// that uses these views links qrv_thumbprints. The message only holds their caches.
#include <cstdio>
#include <cstdlib>

#include "analyzers/IpAddressClasses.h"
#include "model/Conversions.h"
#include "model/HeaderFields.h"
#include "model/QrvMessage.h"
#include "thumbprints/HtmlTextRenderer.h"
#include "thumbprints/ImageThumbprints.h"
#include "thumbprints/MessageThumbprints.h"

namespace {
constexpr int32_t kSignatureBytes = 40;  // bytes of an attachment matched against signatures
}  // namespace

// ---- Rendered text -------------------------------------------------------------------------

// Variant 0 is the visible-only rendering, variant 1 keeps hidden content. When the other
// variant was rendered and met no hidden content, its text stands for this one too.
const QrvString& QrvMessage::getRenderedText(int variant) {
  const int v = variant == 1 ? 1 : 0;
  return m_rendered[v].Get([this, v](QrvString& out) {
    QrvCachedView<QrvString>& other = m_rendered[1 - v];
    if (other.IsDone() && m_renderer != nullptr && !m_renderer->HasHiddenContent()) {
      out.Assign(other.Value());
      return;
    }
    if (!hasHtml()) return;
    const QrvString& html = getHtmlText();
    if (html.IsEmpty()) return;
    if (m_renderer == nullptr) {
      m_renderer = RendererOwner(new HtmlTextRenderer, [](HtmlTextRenderer* r) { delete r; });
    }
    m_renderer->RenderHtml(html.CStr(), html.Length(), v == 0);
    out.Assign(*m_renderer);
  });
}

const QrvUtf16String& QrvMessage::getRenderedTextUtf16(int variant) {
  const int v = variant == 1 ? 1 : 0;
  return m_renderedUtf16[v].Get(
      [this, v](QrvUtf16String& out) { Utils::ConvertUtf8QrvStringToUtf16(&getRenderedText(v), &out); });
}

const QrvString& QrvMessage::getRenderedTextLatin1(int variant) {
  const int v = variant == 1 ? 1 : 0;
  return m_renderedLatin1[v].Get(
      [this, v](QrvString& out) { Utils::ConvertUtf8QrvStringToIso8859_1(&getRenderedText(v), &out); });
}

HtmlTextRenderer* QrvMessage::getHtmlRenderer() { return m_renderer.get(); }

// ---- File signatures -----------------------------------------------------------------------

void QrvMessage::computeSignatures() {
  m_signaturesDone = true;
  for (int32_t i = 0; i < getAttachmentCount(); ++i) {
    int32_t length = 0;
    const char* content = getAttachmentContent(i, &length);
    if (content == nullptr || length <= 0) continue;
    QrvString category, extension, description;
    if (!MatchFileSignature(reinterpret_cast<const uint8_t*>(content),
                            length < kSignatureBytes ? length : kSignatureBytes, category,
                            extension, description))
      continue;
    m_categories.Push(new QrvString(category));
    m_extensions.Push(new QrvString(extension));
    m_descriptions.Push(new QrvString(description));
  }
}

const QrvStringVector& QrvMessage::getAttachmentCategories() {
  if (!m_signaturesDone) computeSignatures();
  return m_categories;
}
const QrvStringVector& QrvMessage::getAttachmentExtensions() {
  if (!m_signaturesDone) computeSignatures();
  return m_extensions;
}
const QrvStringVector& QrvMessage::getAttachmentDescriptions() {
  if (!m_signaturesDone) computeSignatures();
  return m_descriptions;
}

// ---- Images --------------------------------------------------------------------------------

void QrvMessage::computeImages(bool attachments) {
  const int32_t count = attachments ? getAttachmentCount() : getInlineCount();
  const QrvStringVector& names = attachments ? m_attachNames : m_inlineNames;
  QrvStringVector& types = attachments ? m_attachImageTypes : m_inlineImageTypes;
  QrvStringVector& indexes = attachments ? m_attachImageIndexes : m_inlineImageIndexes;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    const char* content = attachments ? getAttachmentContent(i, &length) : getInlineContent(i, &length);
    if (content == nullptr || length <= 0) continue;
    int type = 0;
    bool sameType = false;
    if (!RecogniseImage(names.At(i)->CStr(), reinterpret_cast<const uint8_t*>(content), length,
                        &type, &sameType))
      continue;
    QrvString* typeText = new QrvString();
    typeText->AssignInt(type);
    types.Push(typeText);
    QrvString* indexText = new QrvString();
    indexText->AssignInt(i);
    indexes.Push(indexText);
  }
}

const QrvStringVector& QrvMessage::getInlineImageTypes() {
  if (!m_inlineImagesDone) {
    m_inlineImagesDone = true;
    computeImages(false);
  }
  return m_inlineImageTypes;
}
const QrvStringVector& QrvMessage::getInlineImageIndexes() {
  getInlineImageTypes();
  return m_inlineImageIndexes;
}
const QrvStringVector& QrvMessage::getAttachmentImageTypes() {
  if (!m_attachImagesDone) {
    m_attachImagesDone = true;
    computeImages(true);
  }
  return m_attachImageTypes;
}
const QrvStringVector& QrvMessage::getAttachmentImageIndexes() {
  getAttachmentImageTypes();
  return m_attachImageIndexes;
}

// ---- Sender IP -----------------------------------------------------------------------------

static bool IsPublicDottedQuad(const char* ip) {
  int a = -1, b = -1, c = -1, d = -1;
  if (ip == nullptr || std::sscanf(ip, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return false;
  for (int part : {a, b, c, d})
    if (part < 0 || part > 255) return false;
  return !IsReservedAddress(ip, 0);
}

const QrvString& QrvMessage::getSenderIp() {
  if (!m_senderIp.IsEmpty()) return m_senderIp;
  QrvStringVector* received = getHeaders("received");
  for (int32_t i = 0; i < received->Count() && m_senderIp.IsEmpty(); ++i) {
    QrvStringMap* fields = parseReceived(received->At(i)->CStr(), true);
    const char* ip = fields->Get("from.ip");
    if (IsPublicDottedQuad(ip)) m_senderIp.Assign(ip);
    delete fields;
  }
  delete received;
  return m_senderIp;
}

// ---- Thumbprints and the views the engine reads --------------------------------------------

QrvStringMap* QrvMessage::getThumbprints(MessageThumbprints* engine, int language, bool profile) {
  if (m_thumbprints.IsEmpty() && engine != nullptr)
    engine->ComputeThumbprints(this, &m_thumbprints, language, profile);
  return &m_thumbprints;
}

void QrvMessage::prepareAll() {
  getAttachmentNames();
  getInlineNames();
  getAttachmentCategories();
  getAttachmentContent(0, nullptr);
  getInlineContent(0, nullptr);
  getDecodedSubject();
  getSubjectLatin1();
  getCharsets();
  getSubjectUtf16();
  getPlainTextLatin1();
  getRenderedText(0);
  getPlainTextUtf16();
  getRenderedTextUtf16(0);
}

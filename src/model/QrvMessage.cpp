// QrvMessage: construction, subject, identity, dates, addresses, bodies, charsets and the
// language. Attachments and inline parts: QrvMessageParts.cpp. The views made with the
// engine's parts (rendered text, image lists, sender IP, thumbprints, prepareAll):
// thumbprints/QrvMessageEngineViews.cpp.
#include "model/QrvMessage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/Conversions.h"
#include "model/HeaderFields.h"
#include "model/MimeText.h"
#include "model/QrvDateTime.h"
#include "model/QrvMimeUtil.h"

QrvMessage::QrvMessage()
    : m_attachContents(std::free), m_inlineContents(std::free) {}

QrvMessage::QrvMessage(const char* text, int32_t length) : QrvMessage() {
  // A null text or a negative length leaves an empty message. Otherwise the cached message text is
  // filled with the input bytes first, so getMessageText hands back these bytes and does not build
  // the text again with writeTo.
  if (text == nullptr || length < 0) return;
  m_messageText.Preset().Assign(text, length);
  parse(text, length);
}

QrvMessage::~QrvMessage() = default;

// ---- Subject, identity, dates, addresses ------------------------------------------------

const QrvString* QrvMessage::getSubject() const { return getHeader("subject"); }

// Decoded once and cached; a message without a subject field gives an empty string, not null.
const QrvString& QrvMessage::getDecodedSubject() {
  return m_decodedSubject.Get([this](QrvString& out) {
    const QrvString* subject = getSubject();
    if (subject != nullptr) QrvMimeUtil::DecodeSubjectLine(subject->CStr(), subject->Length(), out);
  });
}

// Built from the cached decoded subject, so the UTF-8 decoding runs at most once for all subject
// forms.
const QrvUtf16String& QrvMessage::getSubjectUtf16() {
  return m_subjectUtf16.Get(
      [this](QrvUtf16String& out) { Utils::ConvertUtf8QrvStringToUtf16(&getDecodedSubject(), &out); });
}

// The Latin-1 form goes through the UTF-16 cache, which in turn pulls the decoded subject.
const QrvString& QrvMessage::getSubjectLatin1() {
  return m_subjectLatin1.Get(
      [this](QrvString& out) { Utils::ConvertUtf16QrvStringToIso8859_1(&getSubjectUtf16(), &out); });
}

const QrvString& QrvMessage::getMessageText() {
  return m_messageText.Get([this](QrvString& out) { writeTo(out); });
}

const QrvString* QrvMessage::getMessageId() {
  // Only printable characters of the field are kept, as std::isprint decides, so tabs, CR and LF
  // from folding are dropped.
  const QrvString& id = m_messageId.Get([this](QrvString& out) {
    const QrvString* field = getHeader("message-id");
    for (int32_t i = 0; field != nullptr && i < field->Length(); ++i) {
      const char c = field->CharAt(i);
      if (std::isprint(static_cast<unsigned char>(c))) out.AppendChar(c);
    }
  });
  // An absent field and a field with nothing printable both give null.
  return id.IsEmpty() ? nullptr : &id;
}

namespace {

// An absent or unparsable date gives 0, the same value as a date at the epoch itself.
int64_t DateOf(const QrvString* value) {
  int64_t seconds = 0;
  if (value == nullptr || !parseMailDate(value->CStr(), &seconds)) return 0;
  return seconds;
}

}  // namespace

int64_t QrvMessage::getDate() const { return DateOf(getHeader("date")); }
int64_t QrvMessage::getReceivedDate() const { return DateOf(getHeader("received-date")); }

// Every field of the name is parsed, in header order, into one vector that the caller owns and
// must delete; an absent field gives an empty vector.
QrvAddressVector* QrvMessage::addressesOf(const char* name) const {
  QrvAddressVector* out = new QrvAddressVector();
  QrvStringVector* values = getHeaders(name);
  for (int32_t i = 0; i < values->Count(); ++i)
    parseAddressList(*out, values->At(i)->CStr(), values->At(i)->Length(), true);
  delete values;
  return out;
}

QrvAddressVector* QrvMessage::getFrom() const { return addressesOf("from"); }
QrvAddressVector* QrvMessage::getSender() const { return addressesOf("sender"); }

QrvAddressVector* QrvMessage::getRecipients(int kind) const {
  static constexpr const char* kNames[] = {"to", "cc", "bcc"};
  // kind indexes kNames directly, so the check lines up with the table only while kTo, kCc and
  // kBcc are 0, 1 and 2. Any other kind gives a new empty vector, never null.
  if (kind < kTo || kind > kBcc) return new QrvAddressVector();
  return addressesOf(kNames[kind]);
}

// ---- Bodies -----------------------------------------------------------------------------

// Pre-order, the entity before its children; the depth of the tree is bounded by
// kMaxMultipartDepth, so the recursion is too.
static QrvMimeBodyPart* FindInTree(QrvMimeBodyPart* part, const char* type, bool textType) {
  // Type names holding "text" are matched with isBodyOfType, all others with isContentType.
  if (textType ? part->isBodyOfType(type) : part->isContentType(type)) return part;
  QrvMimeMultipart* multipart = part->getMultipart();
  if (multipart == nullptr) return nullptr;
  for (int32_t i = 0; i < multipart->getPartCount(); ++i) {
    QrvMimeBodyPart* found = FindInTree(multipart->getPart(i), type, textType);
    if (found != nullptr) return found;
  }
  return nullptr;
}

QrvMimeBodyPart* QrvMessage::findPart(const char* type) {
  if (type == nullptr) return nullptr;
  const auto n = static_cast<int32_t>(std::strlen(type));
  static constexpr char kTextPlain[] = "text/plain";
  // A message with no Content-Type is itself the text/plain part, but only when type is exactly
  // "text/plain" ignoring case.
  if (getContentType() == nullptr && n == static_cast<int32_t>(sizeof kTextPlain - 1) &&
      mimetext::StartsWithNoCase(type, n, kTextPlain))
    return this;
  // The text flag is set when "text" occurs anywhere in type: "text/html" searches by body type,
  // "image/png" by content type.
  return FindInTree(this, type, mimetext::FindNoCase(type, n, "text") >= 0);
}

bool QrvMessage::hasPlainText() { return findPart("text/plain") != nullptr; }

bool QrvMessage::hasHtml() {
  QrvMimeBodyPart* part = findPart("text/html");
  // Unlike hasPlainText, the HTML part must also give a decoded body.
  return part != nullptr && part->getDecodedBody() != nullptr;
}

// The decoded body of the part converted from charset to UTF-8, or unchanged when the
// conversion fails.
static void BodyToUtf8(QrvMimeBodyPart* part, const QrvString& charset, QrvString& out) {
  // Cleared first, so a missing or empty decoded body leaves an empty result.
  out.Clear();
  const QrvString* decoded = part->getDecodedBody();
  if (decoded == nullptr || decoded->IsEmpty()) return;
  if (!Utils::ConvertBufInCharsetToUtf8(charset.CStr(), decoded->CStr(), decoded->Length(), &out))
    out.Assign(*decoded);
}

void QrvMessage::computePlainText(QrvString& out) {
  QrvMimeBodyPart* part = findPart("text/plain");
  if (part == nullptr) return;
  QrvString charset(part->getCharset());
  // Any charset shorter than two characters, such as "" or "x", falls back to iso-8859-1; the name
  // is then lower-cased.
  if (charset.Length() < 2) charset.Assign("iso-8859-1");
  charset.ToLower();
  BodyToUtf8(part, charset, out);
}

const QrvString& QrvMessage::getPlainText() {
  return m_plainText.Get([this](QrvString& out) { computePlainText(out); });
}

const QrvUtf16String& QrvMessage::getPlainTextUtf16() {
  return m_plainUtf16.Get(
      [this](QrvUtf16String& out) { Utils::ConvertUtf8QrvStringToUtf16(&getPlainText(), &out); });
}

const QrvString& QrvMessage::getPlainTextLatin1() {
  return m_plainLatin1.Get(
      [this](QrvString& out) { Utils::ConvertUtf8QrvStringToIso8859_1(&getPlainText(), &out); });
}

void QrvMessage::computeHtmlText(QrvString& out) {
  QrvMimeBodyPart* part = findPart("text/html");
  if (part == nullptr) return;
  QrvString charset(part->getCharset());
  // Here only an empty charset falls back, and the name keeps its case.
  if (charset.IsEmpty()) charset.Assign("iso-8859-1");
  BodyToUtf8(part, charset, out);
}

const QrvString& QrvMessage::getHtmlText() {
  return m_htmlText.Get([this](QrvString& out) { computeHtmlText(out); });
}

const QrvString& QrvMessage::getHtmlCharset() {
  return m_htmlCharset.Get([this](QrvString& out) {
    QrvMimeBodyPart* part = findPart("text/html");
    const QrvString* decoded = part == nullptr ? nullptr : part->getDecodedBody();
    // The charset is read from the decoded HTML text itself, not from the part's header.
    if (decoded != nullptr) mimetext::ExtractCharsetText(decoded->CStr(), decoded->Length(), out);
    // A result of one character or none counts as no charset.
    if (out.Length() <= 1) out.Clear();
  });
}

// ---- Charsets ---------------------------------------------------------------------------

static void AddCharset(QrvStringVector& list, const QrvString& candidate) {
  if (candidate.IsEmpty()) return;
  // Names are lower-cased and kept once, in the order first seen, so "UTF-8" and "utf-8" give one
  // entry.
  QrvString lower = candidate.ToLowerCopy();
  if (!list.ContainsString(lower.CStr())) list.Push(new QrvString(lower));
}

static void AddCharsetOfType(QrvStringVector& list, const QrvString* type) {
  if (type == nullptr) return;
  QrvString charset;
  mimetext::ExtractCharsetText(type->CStr(), type->Length(), charset);
  AddCharset(list, charset);
}

void QrvMessage::computeCharsets(QrvStringVector& out) {
  // The charsets are collected in this order: the subject's encoded word, each child's charset and
  // Content-Type charset, the grandchildren of multipart/alternative children, the message's own
  // Content-Type, then the HTML charset.
  const QrvString* subject = getSubject();
  if (subject != nullptr && subject->Length() > 2) {
    const int32_t open = mimetext::Find(*subject, "=?");
    const int32_t close = open < 0 ? -1 : mimetext::Find(*subject, "?", open + 2);
    // For "=?UTF-8?B?..?=" open is 0 and close is 7, so the five bytes "UTF-8" are added. A
    // missing "=?" or "?" makes the length negative, and a one-byte name is skipped.
    if (close - open - 2 > 1) {
      AddCharset(out, QrvString(subject->CStr() + open + 2, close - open - 2));
    }
  }
  QrvMimeMultipart* multipart = getMultipart();
  for (int32_t i = 0; multipart != nullptr && i < multipart->getPartCount(); ++i) {
    QrvMimeBodyPart* child = multipart->getPart(i);
    AddCharset(out, child->getCharset());
    const QrvString* type = child->getContentType();
    AddCharsetOfType(out, type);
    QrvMimeMultipart* grand = child->getMultipart();
    // Only children whose Content-Type holds "multipart/alternative" and which have parts are
    // searched one level deeper.
    if (type == nullptr || grand == nullptr || mimetext::FindNoCase(*type, "multipart/alternative") < 0)
      continue;
    for (int32_t k = 0; k < grand->getPartCount(); ++k)
      AddCharsetOfType(out, grand->getPart(k)->getContentType());
  }
  AddCharsetOfType(out, getContentType());
  AddCharset(out, getHtmlCharset());
}

const QrvStringVector& QrvMessage::getCharsets() {
  return m_charsets.Get([this](QrvStringVector& out) { computeCharsets(out); });
}

// ---- Language ----------------------------------------------------

const char* QrvMessage::getLanguageName() const { return getLanguageName(m_languageMask); }

const char* QrvMessage::getLanguageName(int32_t mask) {
  // Each mask with a single listed bit maps to its locale name; 0, combined bits and unlisted
  // values all give "other", as 0x8000 does.
  switch (mask) {
    case 1: return "en_US";
    case 2: return "ja_JP";
    case 4: return "ko_KR";
    case 8: return "zh_TW";
    case 16: return "zh_CN";
    case 32: return "de_DE";
    case 64: return "fr_FR";
    case 128: return "es_ES";
    case 256: return "it_IT";
    case 512: return "pt_BR";
    case 1024: return "nl_NL";
    case 2048: return "ru_RU";
    case 4096: return "sv_SE";
    case 8192: return "fi_FI";
    case 0x4000: return "he_HE";
    case 0x8000: return "other";
    case 0x10000: return "unkwn";
    default: return "other";
  }
}

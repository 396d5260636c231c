// QrvMessage: the top-level MIME entity of a mail, with the views the thumbprint engine and
// the analyzers read.
//
// Views are computed on first request and cached for the life of the message; changing
// headers or bodies afterwards does not refresh a view already read. The caller never owns
// a returned view (references and pointers stay valid while the message lives). Accessors
// returning a new heap object (address vectors) say so; the caller deletes it.
//
// Every message is untrusted input: any byte sequence parses into a tree and every view
// can be computed on it without crashing or reading outside a buffer.
//
// Views marked "engine layer" need the HTML renderer, file signatures, image recognition, the
// reserved-address test or the engine, which sit above the model. They are declared here so callers ask the one
// message, and defined in thumbprints/QrvMessageEngineViews.cpp: using them links
// qrv_thumbprints.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/QrvCachedView.h"
#include "model/QrvHashTable.h"
#include "model/QrvMimeBodyPart.h"
#include "model/QrvMimeMultipart.h"
#include "model/QrvString.h"
#include "model/QrvUtf16String.h"
#include "model/QrvVector.h"

class HtmlTextRenderer;
class MessageThumbprints;

class QrvMessage : public QrvMimeBodyPart {
 public:
  // Language mask values (one bit per language found by language detection).
  static constexpr int32_t kDefaultLanguageMask = 0x20000;
  // Kinds of getRecipients.
  enum RecipientKind { kTo = 0, kCc = 1, kBcc = 2 };

  QrvMessage();  // an empty message to be built with the builder operations
  // Parses text[0, length); the text also becomes the message text. Null or a negative
  // length gives an empty message.
  QrvMessage(const char* text, int32_t length);
  ~QrvMessage() override;

  // ---- Subject, identity, dates, addresses -------------------------------------------
  const QrvString* getSubject() const;         // raw Subject value or null
  const QrvString& getDecodedSubject();        // RFC 2047 decoded, UTF-8
  const QrvUtf16String& getSubjectUtf16();
  const QrvString& getSubjectLatin1();         // characters above U+00FF become blanks
  // The parsed text, or for a built message its serialisation made once.
  const QrvString& getMessageText();
  // Drops the message text kept from parsing, so that getMessageText serialises the message
  // as built since (the capture parses the transport headers, then sets the bodies).
  void clearMessageText() { m_messageText.Reset(); }
  // Message-ID with every non-printable byte removed; null when nothing remains.
  const QrvString* getMessageId();
  int64_t getDate() const;                     // seconds since 1970, 0 when unparsable
  int64_t getReceivedDate() const;
  // New vectors (caller deletes) of every address of every such field, in field order.
  QrvAddressVector* getFrom() const;
  QrvAddressVector* getSender() const;
  QrvAddressVector* getRecipients(int kind) const;  // RecipientKind; others give empty

  // ---- Bodies -------------------------------------------------------------------------
  bool hasPlainText();
  bool hasHtml();
  const QrvString& getPlainText();             // UTF-8
  const QrvUtf16String& getPlainTextUtf16();
  const QrvString& getPlainTextLatin1();
  const QrvString& getHtmlText();              // UTF-8
  // The charset named by "charset=" inside the HTML body, or empty.
  const QrvString& getHtmlCharset();
  // Rendered HTML text (engine layer): variant 0 leaves hidden content out, variant 1 keeps
  // it. Any other variant counts as 0.
  const QrvString& getRenderedText(int variant);
  const QrvUtf16String& getRenderedTextUtf16(int variant);
  const QrvString& getRenderedTextLatin1(int variant);
  // The renderer of the last rendering (links, feature list; engine layer), or null when
  // there was no HTML rendered yet. Owned by the message.
  HtmlTextRenderer* getHtmlRenderer();
  // Charsets named anywhere in the message, lower case, first-seen order.
  const QrvStringVector& getCharsets();
  // First entity (pre-order) whose type matches; null when none.
  QrvMimeBodyPart* findPart(const char* type);

  // ---- Attachments and inline parts ---------------------------------------------------
  const QrvStringVector& getAttachmentNames();
  const QrvStringVector& getAttachmentContentIds();
  const QrvStringVector& getInlineNames();
  const QrvStringVector& getInlineContentIds();
  int32_t getAttachmentCount();
  int32_t getInlineCount();
  // Decoded content of entry i and its length; null (length 0) outside the name list. An
  // entry whose transfer encoding is not handled is empty (non-null, length 0).
  const char* getAttachmentContent(int32_t i, int32_t* outLength);
  const char* getInlineContent(int32_t i, int32_t* outLength);
  // File-signature category, extension and description per recognised attachment (engine
  // layer).
  const QrvStringVector& getAttachmentCategories();
  const QrvStringVector& getAttachmentExtensions();
  const QrvStringVector& getAttachmentDescriptions();
  // Image type codes and part indexes (decimal texts) of recognised images (engine layer).
  const QrvStringVector& getInlineImageTypes();
  const QrvStringVector& getInlineImageIndexes();
  const QrvStringVector& getAttachmentImageTypes();
  const QrvStringVector& getAttachmentImageIndexes();

  // ---- Sender, language, flags --------------------------------------------------------
  // IP of the first Received field whose "from.ip" is a public dotted quad; empty if none
  // (engine layer).
  const QrvString& getSenderIp();
  int32_t getLanguageMask() const { return m_languageMask; }
  void setLanguageMask(int32_t mask) { m_languageMask = mask; }
  // Locale name of the mask ("en_US", ..., "other").
  const char* getLanguageName() const;
  static const char* getLanguageName(int32_t mask);
  int32_t getLanguageFlags() const { return m_languageFlags; }
  void setLanguageFlags(int32_t flags) { m_languageFlags = flags; }
  uint8_t getUserFlag() const { return m_userFlag; }
  void setUserFlag(uint8_t flag) { m_userFlag = flag; }

  // ---- Thumbprints --------------------------------------------------------------------
  // When the table is empty and engine is not null, asks the engine to fill it (once);
  // returns the table either way. The table belongs to the message (engine layer).
  QrvStringMap* getThumbprints(MessageThumbprints* engine, int language, bool profile);
  // Work space for the thumbprint engine: a string set and two scratch strings.
  QrvStringMap& getEngineStrings() { return m_engineStrings; }
  QrvString& getScratch(int i) { return i == 0 ? m_scratch0 : m_scratch1; }

  // Computes the views the engine reads, in a fixed order (engine layer).
  void prepareAll();

 private:
  void collectParts();
  void computeContents(bool attachments);
  void computeSignatures();
  void computeImages(bool attachments);
  void computePlainText(QrvString& out);
  void computeHtmlText(QrvString& out);
  void computeCharsets(QrvStringVector& out);
  QrvAddressVector* addressesOf(const char* lowerName) const;

  // Attachment and inline parts (pointers into the tree) with their names and Content-IDs.
  bool m_partsDone = false;
  std::vector<QrvMimeBodyPart*> m_attachParts;  // leaves of the tree, not owned
  std::vector<QrvMimeBodyPart*> m_inlineParts;
  QrvStringVector m_attachNames, m_attachContentIds, m_inlineNames, m_inlineContentIds;
  bool m_attachContentsDone = false, m_inlineContentsDone = false;
  QrvPtrVector m_attachContents, m_inlineContents;
  QrvStringVector m_attachLengths, m_inlineLengths;
  bool m_signaturesDone = false;
  QrvStringVector m_categories, m_extensions, m_descriptions;

  QrvCachedView<QrvString> m_decodedSubject;
  QrvCachedView<QrvUtf16String> m_subjectUtf16;
  QrvCachedView<QrvString> m_subjectLatin1;

  QrvCachedView<QrvString> m_messageText;

  QrvCachedView<QrvString> m_plainText;
  QrvCachedView<QrvUtf16String> m_plainUtf16;
  QrvCachedView<QrvString> m_plainLatin1;

  // Per rendering variant (0 visible only, 1 with hidden content).
  QrvCachedView<QrvString> m_rendered[2];
  QrvCachedView<QrvUtf16String> m_renderedUtf16[2];
  QrvCachedView<QrvString> m_renderedLatin1[2];

  QrvCachedView<QrvString> m_htmlText;
  QrvCachedView<QrvString> m_htmlCharset;
  QrvCachedView<QrvStringVector> m_charsets;
  // The renderer is made and deleted through the deleter stored with it, by the thumbprint
  // layer that defines the rendered views; the model never needs its definition.
  using RendererOwner = std::unique_ptr<HtmlTextRenderer, void (*)(HtmlTextRenderer*)>;
  RendererOwner m_renderer{nullptr, nullptr};
  QrvStringMap m_engineStrings;
  QrvString m_scratch0, m_scratch1;
  QrvStringMap m_thumbprints;

  bool m_inlineImagesDone = false, m_attachImagesDone = false;
  QrvStringVector m_inlineImageTypes, m_inlineImageIndexes;
  QrvStringVector m_attachImageTypes, m_attachImageIndexes;

  QrvString m_senderIp;  // computed until found: an empty result is asked again
  QrvCachedView<QrvString> m_messageId;

  int32_t m_languageMask = kDefaultLanguageMask;
  int32_t m_languageFlags = 1;
  uint8_t m_userFlag = 0;
};

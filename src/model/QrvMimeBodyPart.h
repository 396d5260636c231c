// QrvMimeBodyPart: one MIME entity (header fields plus either a raw body or a multipart).
//
// The header table keeps one entry per field, in message order, each one block of three
// strings: the full line as stored (for a parsed field the line as read without its final
// line break; for an added field name + ": " + value), the name as written and the value.
// Names are compared ignoring ASCII case.
//
// A leaf has a body (the raw, still transfer-encoded bytes) and no multipart; a multipart
// entity has a multipart and no body. Pointers returned by the const accessors point into
// the entity and stay valid until the entity is changed or destroyed; accessors returning a
// new heap object say so, and the caller deletes that object.
//
// Every input is untrusted: any byte sequence parses into a tree without crashing, and the
// work is linear in the size of the input (the splitting rules: QrvHeaderSplitter.cpp for
// the header block, QrvMimeMultipart.cpp for the parts).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/QrvString.h"
#include "model/QrvVector.h"

class QrvMimeMultipart;

// A header field as a name/value pair (name as written); owned by a QrvHeaderVector.
struct QrvHeader {
  QrvString name;
  QrvString value;
};

// One entry of a part's header table (see above).
struct QrvHeaderField {
  QrvString line;
  QrvString name;
  QrvString value;
};

// The fields of a parsed header block are made in one block of memory (room for the lines
// the splitter found, see NewField); fields added later, or past the block, are made one by
// one. Items are owned by the vector: a field of the block cannot be handed out (no Take).
class QrvHeaderFieldVector : public QrvTypedVector<QrvHeaderField> {
 public:
  QrvHeaderFieldVector() = default;
  QrvHeaderField* Take(int32_t index) = delete;
  ~QrvHeaderFieldVector() override;
  void DeleteItem(void* item) override;
  // Takes a block with room for n fields when the vector has none yet (n is capped; nothing
  // is taken when memory runs out: NewField then allocates each field).
  void ReserveBlock(size_t n);
  // A new empty field, from the block while it has room, else from the heap; null when
  // memory runs out.
  QrvHeaderField* NewField();

 private:
  QrvHeaderField* m_block = nullptr;
  size_t m_blockSize = 0;  // fields the block has room for
  size_t m_blockUsed = 0;
};

class QrvMimeBodyPart {
 public:
  // Transfer-encoding modes of setBody.
  enum BodyMode { kBodyAsIs = 0, kBodyQuotedPrintable = 1, kBodyBase64 = 2, kBodyAuto = 3 };

  // Multiparts nested deeper than this are kept as leaves (their text is the body): it
  // bounds recursion in every walk over the tree and the copies each level keeps.
  static constexpr int32_t kMaxMultipartDepth = 32;

  QrvMimeBodyPart();
  // Parses an entity: the header block, then the body (or a lazily parsed multipart).
  QrvMimeBodyPart(const char* text, int32_t length);
  QrvMimeBodyPart(const QrvMimeBodyPart&) = delete;
  QrvMimeBodyPart& operator=(const QrvMimeBodyPart&) = delete;
  virtual ~QrvMimeBodyPart();

  // ---- Header table -------------------------------------------------------------------
  // Appends the line name + ": " + value. Null name or value: nothing.
  void addHeader(const char* name, const char* value);
  // The first field of that name keeps its name and colon; the rest of its line becomes
  // " " + value and its value entry becomes value. Without such a field: addHeader.
  void setHeader(const char* name, const char* value);
  // removeHeader, then addHeader when value is not null.
  void replaceHeader(const char* name, const char* value);
  // Removes every field of that name.
  void removeHeader(const char* name);
  // Value of the last field of that name, or null. For "content-type" only fields whose
  // lower-cased value names a top-level media type count (others are skipped).
  const QrvString* getHeader(const char* name) const;
  // New vector of copies of every value of that name, in message order (never null).
  QrvStringVector* getHeaders(const char* name) const;
  // New vectors of name/value pairs: all, only one name, or all but one name.
  QrvHeaderVector* getHeaderPairs() const;
  QrvHeaderVector* getHeaderPairs(const char* name) const;
  QrvHeaderVector* getHeaderPairsExcept(const char* name) const;
  // New vectors of copies of the full lines: all, only one name, or all but one name.
  QrvStringVector* getHeaderLines() const;
  QrvStringVector* getHeaderLines(const char* name) const;
  QrvStringVector* getHeaderLinesExcept(const char* name) const;
  // Appends each full line and "\r\n", skipping names in exclude (ignoring case).
  void writeHeaders(QrvString& out, const QrvStringVector* exclude = nullptr) const;
  int32_t getHeaderCount() const;
  // Field i (message order) of the table; null outside [0, count).
  const QrvString* getHeaderLine(int32_t i) const;
  const QrvString* getHeaderName(int32_t i) const;
  const QrvString* getHeaderValue(int32_t i) const;

  // ---- Body and structure -------------------------------------------------------------
  // Multipart: the multipart's content type; otherwise getHeader("content-type") or null.
  const QrvString* getContentType() const;
  // Pattern "type/*" matches the major type; any other pattern is compared ignoring case
  // with the content type (default "text/plain") over its first token.
  bool isContentType(const char* pattern) const;
  // isContentType and no Content-Disposition naming an attachment with a file name.
  bool isBodyOfType(const char* pattern) const;
  const QrvString* getTransferEncoding() const;
  const QrvString* getContentId() const;
  // The raw (transfer-encoded) body of a leaf, or null.
  const QrvString* getBody() const { return m_body; }
  // The transfer-decoded body (cached); null for a multipart entity.
  const QrvString* getDecodedBody();
  // New copy of the raw body, or the multipart's serialisation, or null.
  QrvString* getBodyText();
  QrvMimeMultipart* getMultipart() const { return m_multipart; }
  // Takes ownership of multipart (null detaches and deletes the old one); when non-null
  // also sets "Mime-Version: 1.0".
  void setMultipart(QrvMimeMultipart* multipart);
  // Replaces body, decoded body and multipart with bytes encoded by mode (BodyMode);
  // contentType null means "application/binary".
  void setBody(const char* contentType, const char* bytes, int32_t length, int mode);
  // Header lines, "\r\n", then the raw body or the multipart's serialisation.
  void writeTo(QrvString& out);

  // ---- Charset (cached after the first getCharset) -----------------------------------
  const QrvString& getCharset();
  const QrvString& getDeclaredCharset();
  const QrvString& getGuessedCharset();
  bool hasNoDeclaredCharset();
  bool charsetWasOverridden();

 protected:
  friend class QrvMimeMultipart;
  // A part of a multipart at nesting depth depth (the message is at depth 0).
  QrvMimeBodyPart(const char* text, int32_t length, int32_t depth);
  // Splits and stores the header block, then sets the body or creates the multipart.
  void parse(const char* text, int32_t length);
  // Stores one header line as read (without or with its line break).
  void storeParsedLine(const char* line, int32_t length);
  void discardBody();

 private:
  int32_t findLast(const char* name) const;
  void computeCharsets();
  // The CJK guess for the decoded body, made on first use after computeCharsets.
  const QrvString& guessCharset();
  void appendField(QrvHeaderField* field, const char* name, const char* value);
  // which: 0 every field, 1 only fields named name (n bytes, any case), 2 all but those.
  bool fieldSelected(int32_t i, const char* name, size_t n, int which) const;
  void storeValue(QrvHeaderField* field, const char* line, int32_t nameLength, int32_t length);
  QrvHeaderVector* collectPairs(const char* name, int which) const;
  QrvStringVector* collectLines(const char* name, int which) const;

  QrvHeaderFieldVector m_fields;
  // Index of the field getHeader("content-type") finds, asked for by every type test:
  // kFieldsChanged until looked up again after a change of the table.
  static constexpr int32_t kFieldsChanged = -2;
  mutable int32_t m_contentTypeField = kFieldsChanged;
  QrvString m_charset;          // chosen
  QrvString m_declaredCharset;
  QrvString m_guessedCharset;
  bool m_charsetDone = false;
  bool m_guessDone = false;     // m_guessedCharset holds the guess
  int32_t m_reserved = 0;       // cleared at construction, no other use
  int32_t m_depth = 0;          // nesting depth of multiparts above this entity
  QrvString* m_body = nullptr;
  QrvMimeMultipart* m_multipart = nullptr;
  QrvString* m_decodedBody = nullptr;
};

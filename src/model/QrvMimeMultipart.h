// QrvMimeMultipart: the children of a multipart entity.
//
// A multipart created from text keeps the text and parses it on the first part access
// (lazy), splitting it at the delimiter lines of its "boundary" parameter; the text before
// the first delimiter is the preamble, anything after the closing delimiter is ignored.
// A multipart parsed from text and never modified serialises back to its raw text
// unchanged; otherwise it is written from its parts with "\r\n" line ends.
//
// The parts vector owns the parts; removing a part deletes it.
#pragma once

#include <cstdint>

#include "model/QrvString.h"
#include "model/QrvVector.h"

class QrvMimeBodyPart;

class QrvMimeMultipart {
 public:
  // A new, empty multipart of subtype s ("mixed", "alternative", ...; null gives "mixed"):
  // content type "multipart/<s>; boundary=\"__<seconds>.<counter>.QrvMimeMail__\"".
  explicit QrvMimeMultipart(const char* subtype);
  // A multipart over the raw text of an entity's body, parsed on first access.
  QrvMimeMultipart(QrvMimeBodyPart* owner, const char* contentType, const char* text,
                   int32_t length);
  QrvMimeMultipart(const QrvMimeMultipart&) = delete;
  QrvMimeMultipart& operator=(const QrvMimeMultipart&) = delete;
  virtual ~QrvMimeMultipart();
  virtual const QrvString& contentType() const { return m_contentType; }
  virtual void setOwner(QrvMimeBodyPart* owner) { m_owner = owner; }

  QrvMimeBodyPart* getOwner() const { return m_owner; }
  int32_t getPartCount();
  QrvMimeBodyPart* getPart(int32_t index);  // null outside [0, count)
  // Takes ownership; index < 0 or beyond the count appends. False (part deleted) only when
  // memory runs out; a null part is ignored.
  bool addPart(QrvMimeBodyPart* part, int32_t index = -1);
  bool removePart(int32_t index);         // deletes the part
  bool removePart(QrvMimeBodyPart* part); // deletes the part when it is one of ours
  // First part at or after from whose isContentType(type) holds, or null.
  QrvMimeBodyPart* findPartOfType(const char* type, int32_t from = 0);
  const QrvString& getPreamble();
  // The "boundary" parameter of the content type (empty when absent).
  QrvString getBoundary() const;
  // Appends the serialisation (raw text when parsed and unmodified).
  void writeTo(QrvString& out);
  bool isModified() const { return m_modified; }

  // Process-wide count of multiparts built with the first constructor (boundary format).
  static int32_t BuiltCount();

 private:
  void parseIfNeeded();
  void addSegment(const char* text, int32_t length);

  QrvMimeBodyPart* m_owner = nullptr;
  QrvMimeBodyPartVector m_parts;
  QrvString m_contentType;
  QrvString m_rawText;
  QrvString m_preamble;
  bool m_fromText = false;
  bool m_needsParse = false;
  bool m_modified = false;
};

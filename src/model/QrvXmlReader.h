// QrvXmlReader: the project's XML reader, an event reader that every XML loader goes
// through. It is expat in the POSIX build (posix/QrvXmlReaderExpat.cpp) and the platform's
// XmlLite in the Windows build (windows/QrvXmlReaderXmlLite.cpp); both give a handler the
// same events for the same document: element starts with their attributes in document order,
// element ends (an empty element gives both), and the character data inside the document
// element, possibly in several pieces, in UTF-8. Names are given as written (no namespace
// processing). Comments, processing instructions and the XML declaration give no event.
//
// Documents are untrusted: no external entity is ever read. A document type declaration
// is refused as malformed by the Windows build (XmlLite prohibits them); the POSIX build reads
// its internal subset and expat's amplification guard refuses entity expansion attacks.
#pragma once

#include <cstdint>
#include <memory>

class QrvXmlHandler {
 public:
  virtual ~QrvXmlHandler() = default;
  // attributes: name, value, name, value, ..., then null.
  virtual void OnXmlStart(const char* name, const char** attributes) = 0;
  virtual void OnXmlEnd(const char* name) = 0;
  virtual void OnXmlText(const char* text, int32_t length) = 0;
};

class QrvXmlReader {
 public:
  // encoding: the encoding of the document whatever it declares ("ISO-8859-1", "US-ASCII",
  // "UTF-8" or "UTF-16"); null: the byte-order mark or the declaration says, else UTF-8.
  explicit QrvXmlReader(QrvXmlHandler* handler, const char* encoding = nullptr);
  QrvXmlReader(const QrvXmlReader&) = delete;
  QrvXmlReader& operator=(const QrvXmlReader&) = delete;
  ~QrvXmlReader();

  // False when the reader could not be made (no memory); it then parses nothing.
  bool Ok() const;
  // Parses the next piece of one document; final marks its end (the piece may be empty).
  // False once the document is known to be malformed or the parse was stopped. Events may
  // come with any piece up to the final one.
  bool Feed(const char* bytes, int32_t length, bool final);
  // Called from a handler: no further event comes, the document counts as malformed and
  // Stopped() is true.
  void Stop();
  // Forgets the document so far: the reader is ready for a new one. False when it cannot be.
  bool Reset();

  bool Failed() const;   // the document is malformed or the parse was stopped
  bool Stopped() const;  // Stop was called
  // Where the error was found (1-based line, 0-based column) and what it was.
  int32_t ErrorLine() const;
  int32_t ErrorColumn() const;
  const char* ErrorText() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// QrvXmlParserEx: base class of event-driven readers of XML data files.
//
// It drives the project's XML reader (QrvXmlReader), keeps a stack of the elements open at the current point of the document
// and gives each an xmlTag (name, attributes, path from the document element, depth, text).
// A derived reader overrides the four virtual operations; it never sees the reader.
//
// Results: parse returns nothing; a derived reader judges the outcome by what its
// operations collected. A malformed document is reported only by a level-5 trace line
// (line, column, the reader's text); operations already called for the part before the error
// stand. Elements still open after an error stay on the stack until the next parse.
// Every parse has its own reader, freed before parse returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "model/QrvString.h"

class QrvXmlReader;

// General text rule for flags: "true"/"yes" (any case) or atoi value 1 -> true;
// "false"/"no" (any case) or atoi value 0 (the empty text and every text not starting with a
// number included) -> false; any other integer -> failure with *out untouched. False
// without touching *out for null arguments.
bool ParseBool(const char* text, bool* out);

// One open element. Owned by the parser's element stack and destroyed when the element
// ends: a derived reader copies what it wants to keep.
struct xmlTag {
  std::map<std::string, std::string> attributes;  // byte-wise order of names; UTF-8
  QrvString name;
  QrvString path;   // "/config/addrbk": "/" and the names of the open elements
  int32_t depth = 0;  // 1 for the document element
  QrvString text;   // character data directly inside this element, in document order

  // The stored value, or fallback (may be null) when there is no such attribute. name must
  // not be null (null gives fallback). The pointer stays valid while the tag lives.
  const char* getAttr(const char* name, const char* fallback) const;
  // fallback when missing or empty; otherwise the value read like atoi.
  int32_t getAttrInt(const char* name, int32_t fallback) const;
  // fallback when missing or when ParseBool rejects the value.
  bool getAttrBool(const char* name, bool fallback) const;
};

class QrvXmlParserEx {
 public:
  static constexpr int32_t kReadBlockSize = 16384;  // bytes read from a file per piece

  QrvXmlParserEx();
  QrvXmlParserEx(const QrvXmlParserEx&) = delete;
  QrvXmlParserEx& operator=(const QrvXmlParserEx&) = delete;
  virtual ~QrvXmlParserEx();

  // Character data: default appends to the text of the innermost open element (nothing
  // when none is open).
  virtual void characterData(const char* data, int32_t length);
  // An element ends and its text is not empty. Default: nothing.
  virtual void elementText(xmlTag* tag);
  // An element has been opened and pushed. The tag stays valid until the matching
  // endElement returns; its text grows meanwhile. Default: nothing.
  virtual void beginElement(xmlTag* tag);
  // An element ends, after elementText. Default: nothing.
  virtual void endElement(xmlTag* tag);

  // Reads the document from file (opened by the caller, left open) in blocks of 16,384
  // bytes to its end; path serves only for the error trace and may be null. A null file
  // parses nothing and traces an error.
  void parse(const char* path, FILE* file);
  // Parses length bytes as one complete document (null or negative length: empty).
  void parse(const char* buffer, int32_t length);
  void parse(const QrvString& text);

  // True when the last parse read its whole document without an error (the reader's or the
  // depth limit's); false before any parse.
  bool LastParseWellFormed() const { return m_wellFormed; }

  // Number of elements open (for derived readers and tests).
  int32_t OpenElementCount() const { return static_cast<int32_t>(m_stack.size()); }

 private:
  struct Events;  // the reader's handler
  friend struct Events;

  bool Begin();                                  // a new reader, an empty stack
  void Finish(bool fromFile, const char* path);  // error trace, reader freed

  std::deque<std::unique_ptr<xmlTag>> m_stack;  // innermost element at the back
  std::unique_ptr<Events> m_events;             // only during parse
  std::unique_ptr<QrvXmlReader> m_reader;       // only during parse
  bool m_wellFormed = false;
};

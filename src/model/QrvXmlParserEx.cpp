// QrvXmlParserEx: the element stack and the reader's events.
//
// Bounds: the reader checks well-formedness and refuses entity expansion attacks; this class
// keeps one record per open element, so it refuses documents nested deeper than
// kMaxDepth elements (the parse stops there with an error trace) to keep the memory of the
// element paths, which grows with the square of the depth, small.
#include "model/QrvXmlParserEx.h"

#include <strings.h>

#include <climits>
#include <cstdint>

#include "model/AsciiClass.h"
#include "model/QrvTrace.h"
#include "model/QrvXmlReader.h"

#define QRV_XML_TRACE(level, format, ...) \
  QrvVLog(level, "%s(%d): " format, __FILE_NAME__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr int32_t kMaxDepth = 256;  // deeper documents stop the parse (path memory ~ depth^2)

// The C library's atoi without its undefined overflow: leading white space, a sign, digits;
// reading stops at the first other byte; no digits give 0; values beyond 32 bits saturate.
int32_t AtoiLike(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (ascii::IsCBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

bool ParseBool(const char* text, bool* out) {
  if (text == nullptr || out == nullptr) return false;
  int32_t number = AtoiLike(text);
  if (strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0 || number == 1) {
    *out = true;
    return true;
  }
  if (strcasecmp(text, "false") == 0 || strcasecmp(text, "no") == 0 || number == 0) {
    *out = false;
    return true;
  }
  return false;
}

const char* xmlTag::getAttr(const char* attrName, const char* fallback) const {
  const char* value = fallback;
  if (attrName != nullptr) {
    auto it = attributes.find(attrName);
    if (it != attributes.end()) value = it->second.c_str();
  }
  QRV_XML_TRACE(kTraceProgress, "xmlTag::getAttr() [%s] == [%s]",
                attrName != nullptr ? attrName : "<null name>",
                value != nullptr ? value : "<null value>");
  return value;
}

int32_t xmlTag::getAttrInt(const char* attrName, int32_t fallback) const {
  QRV_XML_TRACE(kTraceProgress, "xmlTag::getAttrInt() ...");
  if (attrName == nullptr) return fallback;
  auto it = attributes.find(attrName);
  if (it == attributes.end() || it->second.empty()) return fallback;
  return AtoiLike(it->second.c_str());
}

bool xmlTag::getAttrBool(const char* attrName, bool fallback) const {
  if (attrName == nullptr) return fallback;
  auto it = attributes.find(attrName);
  if (it == attributes.end()) return fallback;
  bool value = fallback;
  if (!ParseBool(it->second.c_str(), &value)) return fallback;
  return value;
}

// The reader's events, passed on to the parser object.
struct QrvXmlParserEx::Events : QrvXmlHandler {
  explicit Events(QrvXmlParserEx* parser) : self(parser) {}
  QrvXmlParserEx* self;

  void OnXmlText(const char* data, int32_t length) override {
    QRV_XML_TRACE(kTraceProgress, "xmlText() ...");
    self->characterData(data, length);
  }

  void OnXmlStart(const char* name, const char** attrs) override {
    QRV_XML_TRACE(kTraceProgress, "xmlBeginElement() [%s]", name != nullptr ? name : "<null name>");
    if (static_cast<int32_t>(self->m_stack.size()) >= kMaxDepth) {
      QRV_XML_TRACE(kTraceError, "xmlBeginElement() document nested deeper than %d elements",
                    kMaxDepth);
      self->m_reader->Stop();
      return;
    }
    auto tag = std::make_unique<xmlTag>();
    tag->name.Assign(name);
    if (!self->m_stack.empty()) tag->path.Assign(self->m_stack.back()->path);
    tag->path.AppendChar('/');
    tag->path.Append(name);
    tag->depth = static_cast<int32_t>(self->m_stack.size()) + 1;
    for (const char** a = attrs; a != nullptr && a[0] != nullptr && a[1] != nullptr; a += 2)
      tag->attributes[a[0]] = a[1];
    self->m_stack.push_back(std::move(tag));
    self->beginElement(self->m_stack.back().get());
  }

  void OnXmlEnd(const char* /*name*/) override {
    QRV_XML_TRACE(kTraceProgress, "xmlEndElement() ...");
    if (self->m_stack.empty()) return;
    xmlTag* tag = self->m_stack.back().get();
    if (!tag->text.IsEmpty()) self->elementText(tag);
    self->endElement(tag);
    self->m_stack.pop_back();
  }
};

QrvXmlParserEx::QrvXmlParserEx() { QRV_XML_TRACE(kTraceProgress, "XmlParser() ..."); }

QrvXmlParserEx::~QrvXmlParserEx() = default;  // a reader left by a derived handler that threw goes too

void QrvXmlParserEx::characterData(const char* data, int32_t length) {
  if (m_stack.empty() || data == nullptr || length <= 0) return;
  m_stack.back()->text.Append(data, length);
}

void QrvXmlParserEx::elementText(xmlTag* /*tag*/) {}
void QrvXmlParserEx::beginElement(xmlTag* /*tag*/) {}
void QrvXmlParserEx::endElement(xmlTag* /*tag*/) {}

bool QrvXmlParserEx::Begin() {
  QRV_XML_TRACE(kTraceProgress, "parse() ...");
  m_events = std::make_unique<Events>(this);
  m_reader = std::make_unique<QrvXmlReader>(m_events.get());
  m_stack.clear();
  m_wellFormed = false;
  if (!m_reader->Ok()) {
    QRV_XML_TRACE(kTraceError, "parse() could not create the XML parser");
    m_reader.reset();
    return false;
  }
  return true;
}

void QrvXmlParserEx::Finish(bool fromFile, const char* path) {
  m_wellFormed = !m_reader->Failed();
  if (!m_wellFormed) {
    int line = static_cast<int>(m_reader->ErrorLine());
    int column = static_cast<int>(m_reader->ErrorColumn());
    const char* text = m_reader->ErrorText();
    if (!fromFile)
      QRV_XML_TRACE(kTraceError, "Parse error line: %d  column: %d  -- [%s]", line, column, text);
    else if (path != nullptr)
      QRV_XML_TRACE(kTraceError, "Parse error in file [%s], line: %d  column: %d  -- [%s]", path,
                    line, column, text);
    else
      QRV_XML_TRACE(kTraceError, "Parse error file==NULL line: %d  column: %d  -- [%s]", line,
                    column, text);
  }
  m_reader.reset();
  m_events.reset();
}

void QrvXmlParserEx::parse(const char* path, FILE* file) {
  if (file == nullptr) {
    QRV_XML_TRACE(kTraceError, "parse() no open file for [%s]", path != nullptr ? path : "<null>");
    return;
  }
  if (!Begin()) return;
  char block[kReadBlockSize];
  bool endedOnEmptyRead = true;
  for (;;) {
    size_t n = std::fread(block, 1, sizeof block, file);
    if (n == 0) break;
    bool final = n < sizeof block;
    // Results are not examined: the file is read to its end even after an error, except
    // when the parse was stopped on purpose.
    m_reader->Feed(block, static_cast<int32_t>(n), final);
    if (m_reader->Stopped()) {
      endedOnEmptyRead = false;
      break;
    }
    if (final) {
      endedOnEmptyRead = false;
      break;
    }
  }
  if (endedOnEmptyRead) m_reader->Feed(nullptr, 0, true);
  Finish(true, path);
}

void QrvXmlParserEx::parse(const char* buffer, int32_t length) {
  if (!Begin()) return;
  if (buffer == nullptr || length < 0) length = 0;
  m_reader->Feed(buffer, length, true);
  Finish(false, nullptr);
}

void QrvXmlParserEx::parse(const QrvString& text) { parse(text.CStr(), text.Length()); }

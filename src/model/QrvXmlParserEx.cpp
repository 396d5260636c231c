// QrvXmlParserEx: the element stack and the expat callbacks.
//
// Bounds: expat checks well-formedness and guards against entity expansion; this class
// keeps one record per open element, so it refuses documents nested deeper than
// kMaxDepth elements (the parse stops there with an error trace) to keep the memory of the
// element paths, which grows with the square of the depth, small.
#include "model/QrvXmlParserEx.h"

#include <expat.h>
#include <strings.h>

#include <climits>
#include <cstdint>

#include "model/AsciiClass.h"
#include "model/QrvTrace.h"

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

// The expat callbacks; the user data is the parser object.
struct QrvXmlParserEx::Expat {
  static void XMLCALL Text(void* user, const XML_Char* data, int length) {
    auto* self = static_cast<QrvXmlParserEx*>(user);
    QRV_XML_TRACE(kTraceProgress, "xmlText() ...");
    self->characterData(data, length);
  }

  static void XMLCALL Begin(void* user, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<QrvXmlParserEx*>(user);
    QRV_XML_TRACE(kTraceProgress, "xmlBeginElement() [%s]", name != nullptr ? name : "<null name>");
    if (static_cast<int32_t>(self->m_stack.size()) >= kMaxDepth) {
      QRV_XML_TRACE(kTraceError, "xmlBeginElement() document nested deeper than %d elements",
                    kMaxDepth);
      XML_StopParser(self->m_expat, XML_FALSE);
      return;
    }
    auto tag = std::make_unique<xmlTag>();
    tag->name.Assign(name);
    if (!self->m_stack.empty()) tag->path.Assign(self->m_stack.back()->path);
    tag->path.AppendChar('/');
    tag->path.Append(name);
    tag->depth = static_cast<int32_t>(self->m_stack.size()) + 1;
    for (const XML_Char** a = attrs; a != nullptr && a[0] != nullptr && a[1] != nullptr; a += 2)
      tag->attributes[a[0]] = a[1];
    self->m_stack.push_back(std::move(tag));
    self->beginElement(self->m_stack.back().get());
  }

  static void XMLCALL End(void* user, const XML_Char* /*name*/) {
    auto* self = static_cast<QrvXmlParserEx*>(user);
    QRV_XML_TRACE(kTraceProgress, "xmlEndElement() ...");
    if (self->m_stack.empty()) return;
    xmlTag* tag = self->m_stack.back().get();
    if (!tag->text.IsEmpty()) self->elementText(tag);
    self->endElement(tag);
    self->m_stack.pop_back();
  }
};

QrvXmlParserEx::QrvXmlParserEx() { QRV_XML_TRACE(kTraceProgress, "XmlParser() ..."); }

QrvXmlParserEx::~QrvXmlParserEx() {
  if (m_expat != nullptr) XML_ParserFree(m_expat);  // a derived handler threw mid-parse
}

void QrvXmlParserEx::characterData(const char* data, int32_t length) {
  if (m_stack.empty() || data == nullptr || length <= 0) return;
  m_stack.back()->text.Append(data, length);
}

void QrvXmlParserEx::elementText(xmlTag* /*tag*/) {}
void QrvXmlParserEx::beginElement(xmlTag* /*tag*/) {}
void QrvXmlParserEx::endElement(xmlTag* /*tag*/) {}

bool QrvXmlParserEx::Begin() {
  QRV_XML_TRACE(kTraceProgress, "parse() ...");
  m_expat = XML_ParserCreate(nullptr);
  m_stack.clear();
  m_wellFormed = false;
  if (m_expat == nullptr) {
    QRV_XML_TRACE(kTraceError, "parse() could not create the XML parser");
    return false;
  }
  XML_SetUserData(m_expat, this);
  XML_SetCharacterDataHandler(m_expat, Expat::Text);
  XML_SetElementHandler(m_expat, Expat::Begin, Expat::End);
  return true;
}

void QrvXmlParserEx::Finish(bool fromFile, const char* path) {
  XML_Error code = XML_GetErrorCode(m_expat);
  m_wellFormed = code == XML_ERROR_NONE;
  if (code != XML_ERROR_NONE) {
    int line = static_cast<int>(XML_GetCurrentLineNumber(m_expat));
    int column = static_cast<int>(XML_GetCurrentColumnNumber(m_expat));
    const char* text = XML_ErrorString(code);
    if (!fromFile)
      QRV_XML_TRACE(kTraceError, "Parse error line: %d  column: %d  -- [%s]", line, column, text);
    else if (path != nullptr)
      QRV_XML_TRACE(kTraceError, "Parse error in file [%s], line: %d  column: %d  -- [%s]", path,
                    line, column, text);
    else
      QRV_XML_TRACE(kTraceError, "Parse error file==NULL line: %d  column: %d  -- [%s]", line,
                    column, text);
  }
  XML_ParserFree(m_expat);
  m_expat = nullptr;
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
    XML_Parse(m_expat, block, static_cast<int>(n), final ? XML_TRUE : XML_FALSE);
    if (XML_GetErrorCode(m_expat) == XML_ERROR_ABORTED) {
      endedOnEmptyRead = false;
      break;
    }
    if (final) {
      endedOnEmptyRead = false;
      break;
    }
  }
  if (endedOnEmptyRead) XML_Parse(m_expat, nullptr, 0, XML_TRUE);
  Finish(true, path);
}

void QrvXmlParserEx::parse(const char* buffer, int32_t length) {
  if (!Begin()) return;
  if (buffer == nullptr || length < 0) length = 0;
  XML_Parse(m_expat, length > 0 ? buffer : nullptr, length, XML_TRUE);
  Finish(false, nullptr);
}

void QrvXmlParserEx::parse(const QrvString& text) { parse(text.CStr(), text.Length()); }

// QrvMimeBodyPart: parsing an entity and its header table. The body, transfer encodings
// and charsets are in QrvMimeBody.cpp.
#include "model/QrvMimeBodyPart.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "model/AsciiClass.h"
#include "model/MimeText.h"
#include "model/QrvHeaderSplitter.h"
#include "model/QrvMimeMultipart.h"

namespace {
// Fields of one header block made in one allocation; a block past this many fields (a
// header of hundreds of lines) goes on field by field, so a hostile header never asks
// for one huge block.
constexpr size_t kMaxBlockFields = 128;
}  // namespace

QrvHeaderFieldVector::~QrvHeaderFieldVector() {
  DeleteAll();
  ::operator delete(m_block);
}

void QrvHeaderFieldVector::DeleteItem(void* item) {
  auto* field = static_cast<QrvHeaderField*>(item);
  const auto at = reinterpret_cast<uintptr_t>(field);
  const auto first = reinterpret_cast<uintptr_t>(m_block);
  if (m_block != nullptr && at >= first && at < first + m_blockUsed * sizeof(QrvHeaderField))
    field->~QrvHeaderField();  // its room is freed with the block
  else
    delete field;
}

void QrvHeaderFieldVector::ReserveBlock(size_t n) {
  if (m_block != nullptr || n == 0) return;
  if (n > kMaxBlockFields) n = kMaxBlockFields;
  m_block = static_cast<QrvHeaderField*>(::operator new(n * sizeof(QrvHeaderField), std::nothrow));
  m_blockSize = m_block != nullptr ? n : 0;
}

QrvHeaderField* QrvHeaderFieldVector::NewField() {
  if (m_blockUsed < m_blockSize) return new (m_block + m_blockUsed++) QrvHeaderField();
  return new (std::nothrow) QrvHeaderField();
}

QrvHeaderVector::~QrvHeaderVector() { DeleteAll(); }
void QrvHeaderVector::DeleteItem(void* item) { delete static_cast<QrvHeader*>(item); }
QrvMimeBodyPartVector::~QrvMimeBodyPartVector() { DeleteAll(); }
void QrvMimeBodyPartVector::DeleteItem(void* item) { delete static_cast<QrvMimeBodyPart*>(item); }

namespace {

// Top-level media types; a Content-Type value naming none of them is not taken as one.
constexpr const char* kMediaTypes[] = {"application", "audio", "example", "image", "message",
                                       "model",       "multipart", "text", "video"};

// The first letters of the media type names, upper and lower case.
constexpr auto kMediaTypeStarts = [] {
  std::array<bool, 256> starts{};
  for (const char* type : kMediaTypes) {
    starts[static_cast<unsigned char>(type[0])] = true;
    starts[static_cast<unsigned char>(type[0] - 'a' + 'A')] = true;
  }
  return starts;
}();

// True when one of the media type names occurs anywhere in the value, in any case. One pass
// over the value: a name is only compared where the value has its first letter.
bool NamesMediaType(const QrvString& value) {
  const char* p = value.CStr();
  const int32_t length = value.Length();
  for (int32_t i = 0; i < length; ++i) {
    if (!kMediaTypeStarts[static_cast<unsigned char>(p[i])]) continue;
    const char c = ascii::ToLower(p[i]);
    for (const char* type : kMediaTypes)
      if (type[0] == c && mimetext::StartsWithNoCase(p + i, length - i, type)) return true;
  }
  return false;
}

constexpr char kContentType[] = "content-type";
constexpr size_t kContentTypeLength = sizeof kContentType - 1;

bool NameIs(const QrvString& name, const char* text, size_t n) {
  return ascii::EqualNoCase(name.CStr(), static_cast<size_t>(name.Length()), text, n);
}

}  // namespace

QrvMimeBodyPart::QrvMimeBodyPart() = default;

QrvMimeBodyPart::QrvMimeBodyPart(const char* text, int32_t length) { parse(text, length); }

QrvMimeBodyPart::QrvMimeBodyPart(const char* text, int32_t length, int32_t depth)
    : m_depth(depth) {
  parse(text, length);
}

QrvMimeBodyPart::~QrvMimeBodyPart() { discardBody(); }

void QrvMimeBodyPart::discardBody() {
  delete m_body;
  m_body = nullptr;
  delete m_decodedBody;
  m_decodedBody = nullptr;
  delete m_multipart;
  m_multipart = nullptr;
}

void QrvMimeBodyPart::parse(const char* text, int32_t length) {
  if (text == nullptr || length < 0) length = 0;
  if (text == nullptr) text = "";
  const QrvHeaderSplit split = QrvSplitHeaders(text, length);
  // An empty table has no Content-Type field; storeParsedLine keeps the index up to date
  // as lines are added, so the type tests below need no search of the table.
  if (m_fields.Count() == 0) m_contentTypeField = -1;
  m_fields.ReserveBlock(split.lines.size());
  for (const QrvHeaderSplit::Line& line : split.lines) storeParsedLine(text + line.start, line.length);
  const char* body = text + split.bodyStart;
  const int32_t bodyLength = length - split.bodyStart;
  if (isContentType("multipart/*") && m_depth < kMaxMultipartDepth) {
    const QrvString* type = getContentType();
    m_multipart = new QrvMimeMultipart(this, type != nullptr ? type->CStr() : "", body, bodyLength);
  } else {
    m_body = new QrvString(body, bodyLength);
  }
}

// The line without its trailing line breaks; the name is everything before the first ':'
// (not trimmed); the value the rest without leading white space, trimmed. Content-Type
// values of text/ types other than text/html are stored as text/plain (parameters kept),
// so that enriched and other text bodies are read as plain text.
void QrvMimeBodyPart::storeParsedLine(const char* line, int32_t length) {
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
  const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
  if (colon == nullptr) return;
  QrvHeaderField* field = m_fields.NewField();
  if (field == nullptr) return;  // out of memory: the line is dropped
  const int32_t nameLength = static_cast<int32_t>(colon - line);
  field->line.Assign(line, length);
  field->name.Assign(line, nameLength);
  storeValue(field, line, nameLength, length);
  if (!m_fields.Push(field)) {  // out of memory: the line is dropped, the table as it was
    m_fields.DeleteItem(field);
    return;
  }
  // A field added at the end is the last one of its name: it becomes the Content-Type
  // field when findLast would take it, and any other field leaves the known index as it is.
  if (m_contentTypeField != kFieldsChanged &&
      ascii::EqualNoCase(line, static_cast<size_t>(nameLength), kContentType, kContentTypeLength) &&
      NamesMediaType(field->value))
    m_contentTypeField = m_fields.Count() - 1;
}

// The value of a parsed line: trimmed of mail blanks at both ends, a text/ Content-Type
// other than text/html rewritten to text/plain.
void QrvMimeBodyPart::storeValue(QrvHeaderField* field, const char* line, int32_t nameLength,
                                 int32_t length) {
  int32_t v = nameLength + 1;
  int32_t end = length;
  while (end > v && ascii::IsMailBlank(line[end - 1])) --end;
  while (v < end && ascii::IsMailBlank(line[v])) ++v;
  QrvString& value = field->value;
  value.Assign(line + v, end - v);
  // The line begins "Content-Type: " (any case): the name is exactly that field's, since
  // the colon is the line's first.
  const int32_t typeLength = static_cast<int32_t>(kContentTypeLength);
  if (length > typeLength + 1 && line[typeLength + 1] == ' ' &&
      ascii::EqualNoCase(line, static_cast<size_t>(nameLength), kContentType, kContentTypeLength) &&
      mimetext::StartsWithNoCase(value, "text/") &&
      !mimetext::StartsWithNoCase(value, "text/html")) {
    const int32_t semicolon = value.Find(';');
    if (semicolon > 0) value.Replace(0, semicolon, "text/plain");
  }
}

void QrvMimeBodyPart::appendField(QrvHeaderField* field, const char* name, const char* value) {
  field->name.Assign(name);
  field->value.Assign(value);
  m_fields.Push(field);
  m_contentTypeField = kFieldsChanged;
}

void QrvMimeBodyPart::addHeader(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return;
  auto* field = new QrvHeaderField();
  field->line.Assign(name);
  field->line.Append(": ");
  field->line.Append(value);
  appendField(field, name, value);
}

void QrvMimeBodyPart::setHeader(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return;
  const size_t n = std::strlen(name);
  for (int32_t i = 0; i < m_fields.Count(); ++i) {
    if (!NameIs(m_fields.At(i)->name, name, n)) continue;
    QrvString* line = &m_fields.At(i)->line;
    const int32_t colon = line->Find(':');
    line->Erase(colon < 0 ? 0 : colon + 1, line->Length());
    if (colon < 0) line->Append(":");
    line->AppendChar(' ');
    line->Append(value);
    m_fields.At(i)->value.Assign(value);
    m_contentTypeField = kFieldsChanged;
    return;
  }
  addHeader(name, value);
}

void QrvMimeBodyPart::replaceHeader(const char* name, const char* value) {
  removeHeader(name);
  if (value != nullptr) addHeader(name, value);
}

void QrvMimeBodyPart::removeHeader(const char* name) {
  if (name == nullptr) return;
  const size_t n = std::strlen(name);
  for (int32_t i = m_fields.Count() - 1; i >= 0; --i)
    if (NameIs(m_fields.At(i)->name, name, n)) m_fields.RemoveRange(i, 1);
  m_contentTypeField = kFieldsChanged;
}

// The last field named name (any case); for "content-type" only one whose value names a
// media type, remembered until the table changes.
int32_t QrvMimeBodyPart::findLast(const char* name) const {
  const size_t n = std::strlen(name);
  const bool contentType = ascii::EqualNoCase(name, n, kContentType, kContentTypeLength);
  if (contentType && m_contentTypeField != kFieldsChanged) return m_contentTypeField;
  int32_t found = -1;
  for (int32_t i = m_fields.Count() - 1; i >= 0 && found < 0; --i) {
    const QrvHeaderField& field = *m_fields.At(i);
    if (ascii::EqualNoCase(field.name.CStr(), static_cast<size_t>(field.name.Length()), name, n) &&
        (!contentType || NamesMediaType(field.value)))
      found = i;
  }
  if (contentType) m_contentTypeField = found;
  return found;
}

const QrvString* QrvMimeBodyPart::getHeader(const char* name) const {
  if (name == nullptr) return nullptr;
  const int32_t i = findLast(name);
  return i < 0 ? nullptr : &m_fields.At(i)->value;
}

QrvStringVector* QrvMimeBodyPart::getHeaders(const char* name) const {
  QrvStringVector* out = new QrvStringVector();
  if (name == nullptr) return out;
  const size_t n = std::strlen(name);
  for (int32_t i = 0; i < m_fields.Count(); ++i)
    if (NameIs(m_fields.At(i)->name, name, n)) out->Push(new QrvString(m_fields.At(i)->value));
  return out;
}

// which: 0 all fields, 1 only fields named name (n bytes), 2 all but those.
bool QrvMimeBodyPart::fieldSelected(int32_t i, const char* name, size_t n, int which) const {
  if (which == 0) return true;
  if (name == nullptr) return which == 2;
  const bool same = NameIs(m_fields.At(i)->name, name, n);
  return which == 1 ? same : !same;
}

QrvHeaderVector* QrvMimeBodyPart::collectPairs(const char* name, int which) const {
  QrvHeaderVector* out = new QrvHeaderVector();
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  for (int32_t i = 0; i < m_fields.Count(); ++i) {
    if (!fieldSelected(i, name, n, which)) continue;
    QrvHeader* pair = new QrvHeader();
    pair->name.Assign(m_fields.At(i)->name);
    pair->value.Assign(m_fields.At(i)->value);
    out->Push(pair);
  }
  return out;
}

QrvStringVector* QrvMimeBodyPart::collectLines(const char* name, int which) const {
  QrvStringVector* out = new QrvStringVector();
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  for (int32_t i = 0; i < m_fields.Count(); ++i)
    if (fieldSelected(i, name, n, which))
      out->Push(new QrvString(m_fields.At(i)->line));
  return out;
}

QrvHeaderVector* QrvMimeBodyPart::getHeaderPairs() const { return collectPairs(nullptr, 0); }
QrvHeaderVector* QrvMimeBodyPart::getHeaderPairs(const char* name) const {
  return collectPairs(name, 1);
}
QrvHeaderVector* QrvMimeBodyPart::getHeaderPairsExcept(const char* name) const {
  return collectPairs(name, 2);
}
QrvStringVector* QrvMimeBodyPart::getHeaderLines() const { return collectLines(nullptr, 0); }
QrvStringVector* QrvMimeBodyPart::getHeaderLines(const char* name) const {
  return collectLines(name, 1);
}
QrvStringVector* QrvMimeBodyPart::getHeaderLinesExcept(const char* name) const {
  return collectLines(name, 2);
}

void QrvMimeBodyPart::writeHeaders(QrvString& out, const QrvStringVector* exclude) const {
  for (int32_t i = 0; i < m_fields.Count(); ++i) {
    bool skip = false;
    for (int32_t k = 0; exclude != nullptr && k < exclude->Count() && !skip; ++k)
      skip = m_fields.At(i)->name.EqualsNoCase(*exclude->At(k));
    if (skip) continue;
    out.Append(m_fields.At(i)->line);
    out.Append("\r\n");
  }
}

int32_t QrvMimeBodyPart::getHeaderCount() const { return m_fields.Count(); }
const QrvString* QrvMimeBodyPart::getHeaderLine(int32_t i) const {
  const QrvHeaderField* field = m_fields.At(i);
  return field != nullptr ? &field->line : nullptr;
}
const QrvString* QrvMimeBodyPart::getHeaderName(int32_t i) const {
  const QrvHeaderField* field = m_fields.At(i);
  return field != nullptr ? &field->name : nullptr;
}
const QrvString* QrvMimeBodyPart::getHeaderValue(int32_t i) const {
  const QrvHeaderField* field = m_fields.At(i);
  return field != nullptr ? &field->value : nullptr;
}

const QrvString* QrvMimeBodyPart::getContentType() const {
  if (m_multipart != nullptr) return &m_multipart->contentType();
  const int32_t i = m_contentTypeField != kFieldsChanged ? m_contentTypeField : findLast(kContentType);
  return i < 0 ? nullptr : &m_fields.At(i)->value;
}

bool QrvMimeBodyPart::isContentType(const char* pattern) const {
  if (pattern == nullptr) return false;
  const QrvString* type = getContentType();
  const char* ct = type != nullptr ? type->CStr() : "text/plain";
  const int32_t ctLength = type != nullptr ? type->Length() : 10;
  const int32_t patternLength = static_cast<int32_t>(std::strlen(pattern));
  if (patternLength >= 2 && pattern[patternLength - 2] == '/' && pattern[patternLength - 1] == '*') {
    const int32_t major = patternLength - 2;
    if (ctLength < major) return false;
    for (int32_t i = 0; i < major; ++i)
      if (ct[i] != pattern[i] && ascii::ToLower(ct[i]) != ascii::ToLower(pattern[i])) return false;
    return true;
  }
  // Compared over the first token's length (up to ' ' or ';'), as strncasecmp would (the
  // pattern's end differs). Equal bytes, the usual case, skip the case folding.
  for (int32_t i = 0; i < ctLength && ct[i] != ' ' && ct[i] != ';'; ++i) {
    if (i >= patternLength) return false;
    if (ct[i] != pattern[i] && ascii::ToLower(ct[i]) != ascii::ToLower(pattern[i])) return false;
  }
  return true;
}

bool QrvMimeBodyPart::isBodyOfType(const char* pattern) const {
  if (!isContentType(pattern)) return false;
  for (int32_t i = 0; i < m_fields.Count(); ++i) {
    static constexpr char kDisposition[] = "content-disposition";
    if (!NameIs(m_fields.At(i)->name, kDisposition, sizeof kDisposition - 1)) continue;
    const QrvString& value = m_fields.At(i)->value;
    if (mimetext::Find(value, "attachment") >= 0 && mimetext::Find(value, "filename=") >= 0)
      return false;
  }
  return true;
}

const QrvString* QrvMimeBodyPart::getTransferEncoding() const {
  return getHeader("content-transfer-encoding");
}

const QrvString* QrvMimeBodyPart::getContentId() const { return getHeader("content-id"); }

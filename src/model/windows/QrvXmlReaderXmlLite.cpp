// QrvXmlReader through the platform's XmlLite (the POSIX build has its twin in posix/).
//
// Threat model: the document is untrusted. XmlLite pulls nodes from a whole document, so the
// pieces are gathered (up to kMaxDocumentBytes) and read at the final one. The bytes are
// decoded here into UTF-16 in the encodings expat knows (UTF-8, UTF-16, ISO-8859-1,
// US-ASCII: any other is refused as expat refuses it), so that both builds take and refuse
// the same documents whatever XmlLite's own list of encodings is; the XML declaration is
// then dropped and XmlLite reads UTF-8 with its byte-order mark. Document type declarations
// are prohibited, so no entity is ever expanded or loaded. The reader's own checks do not
// trust XmlLite alone (some versions take what the XML rules refuse): every character must be
// one XML allows, every reference one of the five predefined entities or a character
// reference, attribute names unique, end tags matching, one document element with nothing
// but white space outside it, and no node may repeat at the same place (some versions return
// the last element again at an unexpected end); the number of nodes read is bounded by the
// length of the text.
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "model/QrvXmlReader.h"

namespace {

constexpr size_t kMaxDocumentBytes = 256u << 20;  // far above any data file; refused beyond

enum class Encoding { kUnknown, kUtf8, kUtf16Le, kUtf16Be, kLatin1, kAscii };

bool SameNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

Encoding EncodingByName(const std::string& name, const std::string& bytes) {
  if (SameNoCase(name, "UTF-8")) return Encoding::kUtf8;
  if (SameNoCase(name, "ISO-8859-1")) return Encoding::kLatin1;
  if (SameNoCase(name, "US-ASCII")) return Encoding::kAscii;
  if (SameNoCase(name, "UTF-16LE")) return Encoding::kUtf16Le;
  if (SameNoCase(name, "UTF-16BE")) return Encoding::kUtf16Be;
  if (SameNoCase(name, "UTF-16")) {
    const bool le = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
                    static_cast<uint8_t>(bytes[1]) == 0xFE;
    const bool leNoMark = bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0;
    return le || leNoMark ? Encoding::kUtf16Le : Encoding::kUtf16Be;
  }
  return Encoding::kUnknown;
}

// The encoding named by an XML declaration written in ASCII at the start, or "".
std::string DeclaredEncoding(const std::string& bytes) {
  if (bytes.compare(0, 5, "<?xml") != 0) return "";
  const size_t end = bytes.find("?>");
  const size_t at = bytes.find("encoding", 5);
  if (end == std::string::npos || at == std::string::npos || at > end) return "";
  size_t i = at + 8;
  while (i < end && (bytes[i] == ' ' || bytes[i] == '=' || bytes[i] == '\t' ||
                     bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  if (i >= end || (bytes[i] != '"' && bytes[i] != '\'')) return "";
  const size_t close = bytes.find(bytes[i], i + 1);
  return close == std::string::npos || close > end ? "" : bytes.substr(i + 1, close - i - 1);
}

// The encoding of the document as expat would choose it; *skip is the length of a
// byte-order mark to pass over.
Encoding ChooseEncoding(const char* forced, const std::string& bytes, size_t* skip) {
  *skip = 0;
  if (forced != nullptr) return EncodingByName(forced, bytes);
  const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0x100; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    *skip = 3;
    return Encoding::kUtf8;
  }
  if (at(0) == 0xFF && at(1) == 0xFE) {
    *skip = 2;
    return Encoding::kUtf16Le;
  }
  if (at(0) == 0xFE && at(1) == 0xFF) {
    *skip = 2;
    return Encoding::kUtf16Be;
  }
  if (at(0) == '<' && at(1) == 0) return Encoding::kUtf16Le;
  if (at(0) == 0 && at(1) == '<') return Encoding::kUtf16Be;
  const std::string declared = DeclaredEncoding(bytes);
  return declared.empty() ? Encoding::kUtf8 : EncodingByName(declared, bytes);
}

// The bytes as UTF-16 units; false when they are not valid in the encoding.
bool Decode(Encoding encoding, const char* bytes, size_t length, std::wstring* out) {
  out->clear();
  switch (encoding) {
    case Encoding::kLatin1:
    case Encoding::kAscii:
      out->reserve(length);
      for (size_t i = 0; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (encoding == Encoding::kAscii && b >= 0x80) return false;
        out->push_back(static_cast<wchar_t>(b));
      }
      return true;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      if (length % 2 != 0) return false;
      out->reserve(length / 2);
      const bool le = encoding == Encoding::kUtf16Le;
      for (size_t i = 0; i < length; i += 2) {
        const uint8_t lo = static_cast<uint8_t>(bytes[le ? i : i + 1]);
        const uint8_t hi = static_cast<uint8_t>(bytes[le ? i + 1 : i]);
        out->push_back(static_cast<wchar_t>(hi << 8 | lo));
      }
      return true;
    }
    case Encoding::kUtf8: {
      if (length == 0) return true;
      const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes,
                                        static_cast<int>(length), nullptr, 0);
      if (n <= 0) return false;
      out->resize(static_cast<size_t>(n));
      return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                                 out->data(), n) == n;
    }
    case Encoding::kUnknown:
      break;
  }
  return false;
}

std::string ToUtf8(const WCHAR* text, UINT length) {
  std::string out;
  if (text == nullptr || length == 0) return out;
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                      nullptr);
  return out;
}

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A reference from text[i] (the '&'): a predefined entity or a character reference to an
// XML character, ended by ';'. *end is set past it.
bool IsValidReference(const std::wstring& text, size_t i, size_t* end) {
  static const wchar_t* const kPredefined[] = {L"&lt;", L"&gt;", L"&amp;", L"&apos;", L"&quot;"};
  for (const wchar_t* name : kPredefined) {
    if (text.compare(i, wcslen(name), name) == 0) {
      *end = i + wcslen(name);
      return true;
    }
  }
  if (text.compare(i, 2, L"&#") != 0) return false;
  size_t j = i + 2;
  const bool hex = j < text.size() && text[j] == L'x';
  if (hex) ++j;
  uint32_t value = 0;
  const size_t first = j;
  for (; j < text.size() && j - first < 8; ++j) {
    const wchar_t c = text[j];
    int digit = c >= L'0' && c <= L'9' ? c - L'0' : -1;
    if (hex && digit < 0 && ((c | 0x20) >= L'a' && (c | 0x20) <= L'f')) digit = (c | 0x20) - L'a' + 10;
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
  }
  if (j == first || j >= text.size() || text[j] != L';' || !IsXmlChar(value)) return false;
  *end = j + 1;
  return true;
}

// The characters and references of the whole text, outside comments, CDATA sections and
// processing instructions for the references; *endTags counts the end tags ("</").
bool CharactersAndReferencesValid(const std::wstring& text, size_t* endTags) {
  *endTags = 0;
  struct Section {
    const wchar_t* open;
    const wchar_t* close;
  };
  static const Section kVerbatim[] = {{L"<!--", L"-->"}, {L"<![CDATA[", L"]]>"}, {L"<?", L"?>"}};
  for (size_t i = 0; i < text.size();) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      i += 2;  // a pair: a character from U+10000 on
      continue;
    }
    if (!IsXmlChar(c)) return false;
    if (c == L'&') {
      size_t end = 0;
      if (!IsValidReference(text, i, &end)) return false;
      i = end;
      continue;
    }
    bool skipped = false;
    for (const Section& section : kVerbatim) {
      if (c != L'<' || text.compare(i, wcslen(section.open), section.open) != 0) continue;
      const size_t close = text.find(section.close, i + wcslen(section.open));
      if (close == std::wstring::npos) return false;
      for (size_t k = i; k < close; ++k)
        if (!IsXmlChar(text[k]) && !(text[k] >= 0xD800 && text[k] <= 0xDFFF)) return false;
      i = close + wcslen(section.close);
      skipped = true;
      break;
    }
    if (skipped) continue;
    if (c == L'<' && i + 1 < text.size() && text[i + 1] == L'/') ++*endTags;
    ++i;
  }
  return true;
}

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The (checked) text as UTF-8 for XmlLite, every character from U+0080 to U+FFFF in
// character data and attribute values written as a character reference: some XmlLite
// versions corrupt a multi-byte character that straddles their internal buffers, and
// references keep the input ASCII. Names, comments, CDATA sections and processing instructions stay as they are.
std::string ForXmlLite(const std::wstring& text) {
  static const wchar_t* const kVerbatim[][2] = {{L"<!--", L"-->"}, {L"<![CDATA[", L"]]>"}, {L"<?", L"?>"}};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  bool inTag = false;
  wchar_t quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c == L'<' && !inTag) {
      size_t close = std::wstring::npos;
      for (const auto& v : kVerbatim) {
        if (text.compare(i, wcslen(v[0]), v[0]) != 0) continue;
        const size_t at = text.find(v[1], i + wcslen(v[0]));
        close = at == std::wstring::npos ? text.size() : at + wcslen(v[1]);
        break;
      }
      if (close != std::wstring::npos) {
        for (size_t k = i; k < close; ++k) {
          uint32_t v = text[k];
          if (v >= 0xD800 && v <= 0xDBFF && k + 1 < close)
            v = 0x10000 + ((v - 0xD800) << 10) + (text[++k] - 0xDC00);
          AppendUtf8(v, &out);
        }
        i = close - 1;
        continue;
      }
      inTag = true;
    } else if (inTag && quote == 0 && c == L'>') {
      inTag = false;
    } else if (inTag && (c == L'"' || c == L'\'')) {
      quote = quote == 0 ? static_cast<wchar_t>(c) : (quote == c ? 0 : quote);
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    size_t end = 0;
    if (c == L'&' && (!inTag || quote != 0) && text.compare(i, 2, L"&#") == 0 &&
        IsValidReference(text, i, &end)) {
      // Some XmlLite versions cut a reference beyond U+FFFF to 16 bits: such a character is
      // given as itself.
      const bool hex = text[i + 2] == L'x';
      const uint32_t value = static_cast<uint32_t>(
          std::wcstoul(text.substr(i + (hex ? 3 : 2), end - i - (hex ? 4 : 3)).c_str(), nullptr,
                       hex ? 16 : 10));
      if (value > 0xFFFF) {
        AppendUtf8(value, &out);
        i = end - 1;
        continue;
      }
    }
    if (c < 0x80 || c > 0xFFFF || (inTag && quote == 0)) {
      AppendUtf8(c, &out);
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
      out += reference;
    }
  }
  return out;
}

// The text of XmlLite's failures in the words of the POSIX build's reader.
const char* XmlLiteErrorText(HRESULT hr) {
  switch (static_cast<uint32_t>(hr)) {
    case 0xC00CEE01: return "no element found";              // MX_E_INPUTEND
    case 0xC00CEE3B: return "mismatched tag";                // WC_E_ELEMENTMATCH
    case 0xC00CEE2D: return "syntax error";                  // WC_E_SYNTAX
    case 0xC00CEE24: return "not well-formed (invalid token)";  // WC_E_QUOTE
    case 0xC00CEE4D: return "syntax error";                  // WC_E_CDSECTEND
    default: return nullptr;
  }
}

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

struct QrvXmlReader::Impl {
  QrvXmlHandler* handler = nullptr;
  const char* encoding = nullptr;
  std::string bytes;
  bool done = false;
  bool failed = false;
  bool stopped = false;
  int32_t line = 0;
  int32_t column = 0;
  std::string error;

  void Fail(const char* text, IXmlReader* reader = nullptr) {
    if (failed) return;
    failed = true;
    error = text;
    if (reader != nullptr) {
      UINT l = 0, c = 0;
      reader->GetLineNumber(&l);
      reader->GetLinePosition(&c);
      line = static_cast<int32_t>(l);
      column = c > 0 ? static_cast<int32_t>(c) - 1 : 0;
    }
  }

  void Parse();
  void Walk(IXmlReader* reader, size_t maxNodes, size_t endTags);
  bool Start(IXmlReader* reader, std::vector<std::string>* open);
};

void QrvXmlReader::Impl::Parse() {
  size_t skip = 0;
  const Encoding enc = ChooseEncoding(encoding, bytes, &skip);
  if (enc == Encoding::kUnknown) return Fail("unknown encoding");
  std::wstring text;
  if (!Decode(enc, bytes.data() + skip, bytes.size() - skip, &text))
    return Fail("not well-formed (invalid token)");
  if (text.compare(0, 5, L"<?xml") == 0 && text.size() > 5 && iswspace(text[5])) {
    const size_t end = text.find(L"?>");
    if (end == std::wstring::npos) return Fail("unclosed token");
    text.erase(0, end + 2);
  }
  size_t endTags = 0;
  if (!CharactersAndReferencesValid(text, &endTags))
    return Fail("not well-formed (invalid token)");
  // Some XmlLite versions fail an assertion on a stream without any markup.
  if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) return Fail("no element found");
  // UTF-8 with its byte-order mark: XmlLite needs no encoding name of its own (and reads
  // UTF-8 more reliably than its other encodings).
  const std::string utf8 = "\xEF\xBB\xBF" + ForXmlLite(text);
  ComPtr<IStream> stream;
  stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(utf8.data()),
                               static_cast<UINT>(utf8.size()));
  ComPtr<IXmlReader> reader;
  if (stream.p == nullptr ||
      FAILED(CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.p), nullptr)))
    return Fail("out of memory");
  reader.p->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  // No depth limit of XmlLite's own (256 by default), as expat has none: the loaders set
  // theirs.
  reader.p->SetProperty(XmlReaderProperty_MaxElementDepth, 0);
  if (FAILED(reader.p->SetInput(stream.p))) return Fail("out of memory");
  Walk(reader.p, text.size() + 2, endTags);  // every node takes at least one character
}

// An element start: its events, and its end at once when it is empty. False to stop.
bool QrvXmlReader::Impl::Start(IXmlReader* reader, std::vector<std::string>* open) {
  const WCHAR* value = nullptr;
  UINT length = 0;
  reader->GetQualifiedName(&value, &length);
  std::string name = ToUtf8(value, length);
  std::vector<std::string> texts;
  for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK;
       hr = reader->MoveToNextAttribute()) {
    reader->GetQualifiedName(&value, &length);
    std::string attribute = ToUtf8(value, length);
    for (size_t k = 0; k < texts.size(); k += 2)
      if (texts[k] == attribute) {
        reader->MoveToElement();
        Fail("duplicate attribute", reader);
        return false;
      }
    texts.push_back(std::move(attribute));
    reader->GetValue(&value, &length);
    texts.push_back(ToUtf8(value, length));
  }
  reader->MoveToElement();
  const bool empty = reader->IsEmptyElement() != FALSE;
  std::vector<const char*> attributes;
  for (const std::string& t : texts) attributes.push_back(t.c_str());
  attributes.push_back(nullptr);
  handler->OnXmlStart(name.c_str(), attributes.data());
  if (empty) {
    handler->OnXmlEnd(name.c_str());  // one tag: its end comes even after a stop, as in expat
    return !stopped;
  }
  if (stopped) return false;
  open->push_back(std::move(name));
  return true;
}

void QrvXmlReader::Impl::Walk(IXmlReader* reader, size_t maxNodes, size_t endTags) {
  size_t endElements = 0;
  std::vector<std::string> open;
  bool rootDone = false;
  UINT lastLine = 0, lastColumn = 0;
  size_t nodes = 0;
  XmlNodeType type = XmlNodeType_None;
  HRESULT hr = S_OK;
  while ((hr = reader->Read(&type)) == S_OK) {
    if (++nodes > maxNodes) return Fail("syntax error", reader);
    const WCHAR* value = nullptr;
    UINT length = 0;
    switch (type) {
      case XmlNodeType_Element: {
        UINT line = 0, column = 0;
        reader->GetLineNumber(&line);
        reader->GetLinePosition(&column);
        if (nodes > 1 && line == lastLine && column == lastColumn)
          return Fail("unclosed token", reader);
        lastLine = line;
        lastColumn = column;
        if (rootDone) return Fail("junk after document element", reader);
        if (!Start(reader, &open)) return Fail("parsing aborted");  // kept if Start failed it
        if (open.empty()) rootDone = true;
        break;
      }
      case XmlNodeType_EndElement: {
        reader->GetQualifiedName(&value, &length);
        const std::string name = ToUtf8(value, length);
        if (open.empty() || open.back() != name) return Fail("mismatched tag", reader);
        ++endElements;
        open.pop_back();
        handler->OnXmlEnd(name.c_str());
        if (stopped) return Fail("parsing aborted");
        if (open.empty()) rootDone = true;
        break;
      }
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace: {
        if (open.empty()) {
          if (type == XmlNodeType_Whitespace) break;
          return Fail(rootDone ? "junk after document element" : "syntax error", reader);
        }
        reader->GetValue(&value, &length);
        const std::string text = ToUtf8(value, length);
        if (!text.empty()) handler->OnXmlText(text.data(), static_cast<int32_t>(text.size()));
        if (stopped) return Fail("parsing aborted");
        break;
      }
      default:
        break;  // comments, processing instructions: no event
    }
  }
  if (FAILED(hr)) {
    if (const char* known = XmlLiteErrorText(hr)) return Fail(known, reader);
    char text[48];
    std::snprintf(text, sizeof text, "XmlLite error 0x%08lX", static_cast<unsigned long>(hr));
    return Fail(text, reader);
  }
  // Some XmlLite versions close the elements still open at the end of the input themselves.
  if (!open.empty() || endElements != endTags) return Fail("no element found", reader);
  if (!rootDone) return Fail("no element found", reader);
}

QrvXmlReader::QrvXmlReader(QrvXmlHandler* handler, const char* encoding)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->handler = handler;
  m_impl->encoding = encoding;
}

QrvXmlReader::~QrvXmlReader() = default;

bool QrvXmlReader::Ok() const { return true; }

bool QrvXmlReader::Feed(const char* bytes, int32_t length, bool final) {
  Impl& d = *m_impl;
  if (d.failed) return false;
  if (d.done) {
    d.Fail("parsing finished");
    return false;
  }
  if (bytes != nullptr && length > 0) {
    if (d.bytes.size() + static_cast<size_t>(length) > kMaxDocumentBytes) {
      d.Fail("document too large");
      return false;
    }
    d.bytes.append(bytes, static_cast<size_t>(length));
  }
  if (!final) return true;
  d.done = true;
  d.Parse();
  d.bytes.clear();
  d.bytes.shrink_to_fit();
  return !d.failed;
}

void QrvXmlReader::Stop() { m_impl->stopped = true; }

bool QrvXmlReader::Reset() {
  QrvXmlHandler* handler = m_impl->handler;
  const char* encoding = m_impl->encoding;
  *m_impl = Impl{};
  m_impl->handler = handler;
  m_impl->encoding = encoding;
  return true;
}

bool QrvXmlReader::Failed() const { return m_impl->failed; }
bool QrvXmlReader::Stopped() const { return m_impl->stopped; }
int32_t QrvXmlReader::ErrorLine() const { return m_impl->line; }
int32_t QrvXmlReader::ErrorColumn() const { return m_impl->column; }
const char* QrvXmlReader::ErrorText() const { return m_impl->error.c_str(); }

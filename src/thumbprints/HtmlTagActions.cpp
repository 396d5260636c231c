// What the renderer does when an element name or a whole tag has been read: line breaks
// and context flags by element name, and the items recorded from the attributes.
#include <cstring>
#include <string_view>

#include "analyzers/UrlText.h"
#include "thumbprints/HtmlTextRenderer.h"

namespace {

constexpr int kRuleDashes = 63;  // a horizontal rule renders as this many '-'
constexpr const char kButtonJump[] = "onclick=\"location.href=unescape(";

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

unsigned char Normalise(unsigned char c) {
  if (IsBlank(c)) return ' ';
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool StartsWith(const char* text, int32_t length, std::string_view prefix) {
  return static_cast<size_t>(length) >= prefix.size() && std::memcmp(text, prefix.data(), prefix.size()) == 0;
}

// The end of a value in tag[0, length): the first byte from first on that closes it (the
// quote, or for an unquoted value a blank or '>') or a NUL; -1 when the buffer ends first.
// Callers pass the byte after the value's first one, so that byte never ends it.
int32_t ValueEnd(const char* tag, int32_t length, int32_t first, char quote) {
  for (int32_t e = first; e < length; ++e) {
    const unsigned char c = static_cast<unsigned char>(tag[e]);
    if (c == 0) return e;
    if (quote != 0 ? c == static_cast<unsigned char>(quote) : (IsBlank(c) || c == '>')) return e;
  }
  return -1;
}

int32_t FindValueOnce(char* tag, int32_t length, const char* name, int32_t nameLength) {
  for (int32_t at = 0; at + 1 + nameLength <= length; ++at) {
    const char c = tag[at];
    if (c != ' ' && c != '"' && c != '\'') continue;
    if (std::memcmp(tag + at + 1, name, static_cast<size_t>(nameLength)) != 0) continue;
    int32_t v = at + 1 + nameLength;
    while (v < length && tag[v] == ' ') ++v;
    if (v >= length) continue;
    const char quote = (tag[v] == '"' || tag[v] == '\'') ? tag[v] : 0;
    const int32_t start = quote != 0 ? v + 1 : v;
    const int32_t end = ValueEnd(tag, length, start + 1, quote);
    if (end < 0) continue;
    tag[end] = '\0';
    return start;
  }
  return -1;
}

}  // namespace

int32_t FindAttributeValue(char* tag, int32_t length, const char* name) {
  if (tag == nullptr || name == nullptr || length <= 0) return -1;
  auto nameLength = static_cast<int32_t>(std::strlen(name));
  if (nameLength == 0) return -1;
  int32_t at = FindValueOnce(tag, length, name, nameLength);
  if (at < 0 && name[nameLength - 1] == '=' && nameLength > 1)
    at = FindValueOnce(tag, length, name, nameLength - 1);
  return at;
}

// ---- Element names -----------------------------------------------------------------------

void HtmlTextRenderer::EndElementName(unsigned char terminator) {
  if (terminator == '>') {
    m_state = kText;
    ProcessTagEnd(m_tag, m_tagLength);
  } else {
    m_quote = 1;
    m_state = kAttributes;
  }
  const bool wasStyle = m_tagLength == 5 && std::memcmp(m_tag, "style", 5) == 0;
  ApplyNameRow(m_tag, m_tagLength);
  if (!wasStyle) AppendTag(Normalise(terminator));
}

void HtmlTextRenderer::ApplyNameRow(const char* name, int32_t length) {
  const std::string_view n(name, static_cast<size_t>(length));
  if (n == "br") {
    EmitByte('\n');
    m_lineStart = true;
  } else if (n == "p" || n == "ol" || n == "ul" || n == "/ul" || n == "/ol") {
    if (!m_lineStart) EmitByte('\n');
    m_lineStart = true;
  } else if (n == "/html" || n == "/p" || n == "/font") {
    // nothing that affects the output
  } else if (n == "/span") {
    m_hiddenSpan = false;
  } else if (n == "pre" || n == "/pre") {
    m_inPre = n == "pre";
  } else if (n == "form") {
    m_inForm = true;
  } else if (n == "/form") {
    EmitByte(' ');
    m_inForm = false;
  } else if (n == "/td" || n == "/div") {
    EmitByte(' ');
    m_floating = false;
  } else if (n == "a") {
    m_inAnchor = true;
  } else if (n == "/a") {
    EmitByte(' ');
    m_inAnchor = false;
  } else if (n == "hr") {
    static const std::string kDashes(kRuleDashes, '-');
    EmitByte('\n');
    EmitText(kDashes.c_str());
    EmitByte('\n');
    m_lineStart = true;
  } else if (n == "li") {
    if (!m_lineStart) EmitByte('\n');
    EmitText("* ");
    m_lineStart = false;
  } else if (n == "script") {
    m_state = kScript;
  } else if (n == "style") {
    SetTag("style ");
    m_state = kStyle;
  } else if (n == "title" || n == "/title") {
    m_inTitle = n == "title";
  }
}

// ---- Whole tags --------------------------------------------------------------------------

void HtmlTextRenderer::EndTagWithAttributes() {
  // A link immediately closed ("<a href=...></a>") shows nothing to click: not recorded.
  bool directFollow = false;
  if (m_pos + 4 < m_inputLength) {
    const unsigned char* next = m_input + m_pos + 1;
    directFollow = next[0] == '<' && next[1] == '/' && (next[2] | 0x20) == 'a' && next[3] == '>';
  }
  ProcessTagEnd(m_tag, m_tagLength);
  ApplyAttributeRow(directFollow);
  m_state = kText;
}

void HtmlTextRenderer::ApplyAttributeRow(bool directFollow) {
  char* t = m_tag;
  const int32_t len = m_tagLength;
  int32_t v;
  if (StartsWith(t, len, "a ") || StartsWith(t, len, "area ")) {
    v = FindAttributeValue(t, len, "href=");
    if (v >= 0 && !directFollow) Record(kItemHref, t + v);
    if (FindAttributeValue(t, len, "onmouseover=") >= 0 &&
        FindAttributeValue(t, len, "window.status=") >= 0 &&
        (v = FindAttributeValue(t, len, "http")) >= 0 && !directFollow)
      Record(kItemOnMouse, t + v);
    if (FindAttributeValue(t, len, "target=") >= 0) RecordEmpty(kItemTarget);
    if (StartsWith(t, len, "area ")) RecordEmpty(kItemObscure);
  } else if (StartsWith(t, len, "p ")) {
    // nothing
  } else if (StartsWith(t, len, "img ")) {
    v = FindAttributeValue(t, len, "src=");
    if (v >= 0) Record(kItemImg, t + v);
    if (m_inAnchor) Record(kItemImgInAnchor, v >= 0 ? t + v : "");
  } else if (StartsWith(t, len, "ilayer ")) {
    if ((v = FindAttributeValue(t, len, "src=")) >= 0) Record(kItemIlayer, t + v);
  } else if (StartsWith(t, len, "iframe ")) {
    if ((v = FindAttributeValue(t, len, "src=")) >= 0) Record(kItemIframe, t + v);
  } else if (StartsWith(t, len, "button ")) {
    if ((v = FindAttributeValue(t, len, kButtonJump)) >= 0) Record(kItemButton, t + v);
    RecordEmpty(kItemObscure);
  } else if (StartsWith(t, len, "form ")) {
    if ((v = FindAttributeValue(t, len, "action=")) >= 0) Record(kItemForm, t + v);
  } else if (StartsWith(t, len, "table ")) {
    RecordEmpty(kItemTable);
  } else if (StartsWith(t, len, "td ")) {
    // A cell spanning rows is the classic place for text pushed out of sight. A span of
    // one ("1", "1 ...", "1>...") is an ordinary cell, quoted or not.
    v = FindAttributeValue(t, len, "rowspan=");
    const bool one = v >= 0 && t[v] == '1' && (t[v + 1] == '\0' || t[v + 1] == ' ' || t[v + 1] == '>');
    m_floating = v >= 0 && !one;
    if (m_floating) RecordEmpty(kItemFloating);
  } else if (StartsWith(t, len, "div ")) {
    m_floating = false;
    v = FindAttributeValue(t, len, "style=");
    if (v >= 0 && std::strncmp(t + v, "float:", 6) == 0) {
      m_floating = true;
      RecordEmpty(kItemFloating);
    }
  } else if (StartsWith(t, len, "title ")) {
    m_inTitle = true;
  } else if (StartsWith(t, len, "font ")) {
    RecordEmpty(kItemFont);
  } else if (StartsWith(t, len, "span ")) {
    const std::string_view text(t, static_cast<size_t>(len));
    const size_t style = text.find("style");
    if (style != std::string_view::npos) {
      m_hiddenSpan = false;
      if (text.find("display:", style + 5) != std::string_view::npos &&
          text.find("none") != std::string_view::npos) {
        m_hiddenSpan = true;
        m_hiddenSpanSeen = true;
        RecordEmpty(kItemHiddenSpan);
      }
    }
  } else if (StartsWith(t, len, "select ")) {
    RecordEmpty(kItemSelect);
  }
}

// ---- Items -------------------------------------------------------------------------------

// The text is decoded (at signs stay escaped, spaces go); a text that hid anything behind
// an escape is itself a trick and adds the two escape items. The mailto flag is set on the
// second escape item (kind 17), not on the item of the text, on purpose: it marks an
// escaped "mailto:" link, and the text's own item always keeps 0.
void HtmlTextRenderer::Record(int32_t kind, const char* text) {
  char decoded[kMaxItemText];
  const bool escaped = DecodeUrlText(text, static_cast<int32_t>(std::strlen(text)), decoded,
                                     kMaxItemText, false, true);
  HtmlItem item;
  item.kind = kind;
  item.text.Assign(decoded);
  m_items.push_back(std::move(item));
  if (escaped) {
    RecordEmpty(kItemObscure);
    RecordEmpty(kItemEscaped);
    m_items.back().mailto = std::strncmp(text, "mailto:", 7) == 0 ? 1 : 0;
  }
}

void HtmlTextRenderer::RecordEmpty(int32_t kind) {
  HtmlItem item;
  item.kind = kind;
  m_items.push_back(std::move(item));
}

// The renderer's byte state machine: one handler per state, the text rules and the output.
#include "thumbprints/HtmlTextRenderer.h"

#include <cassert>
#include <cstring>

#include "model/AsciiClass.h"
#include "thumbprints/HtmlColours.h"
#include "thumbprints/HtmlEntities.h"
#include "thumbprints/HtmlTextBytes.h"

namespace {

constexpr const char kScriptWord[] = "script";
constexpr const char kStyleWord[] = "style";
constexpr int kScriptWordLength = 6;
constexpr int kStyleWordLength = 5;

}  // namespace

// The state table. Plain function pointers that forward to the member handlers: calls
// through pointers to members of a polymorphic class are miscompiled by the sanitizer
// instrumentation of the test build.
#define QRV_STATE(name) [](HtmlTextRenderer& r, unsigned char b) { r.On##name(b); }
const HtmlTextRenderer::Handler HtmlTextRenderer::kHandlers[kStateCount] = {
    QRV_STATE(Text),
    QRV_STATE(TagName),
    QRV_STATE(Attributes),
    QRV_STATE(DoubleQuoted),
    QRV_STATE(SingleQuoted),
    QRV_STATE(Entity),
    QRV_STATE(Comment),
    QRV_STATE(Script),
    QRV_STATE(ScriptLt),
    QRV_STATE(ScriptEnd),
    QRV_STATE(ScriptAfter),
    QRV_STATE(Style),
    QRV_STATE(StyleLt),
    QRV_STATE(StyleEnd),
    QRV_STATE(StyleAfter),
};
#undef QRV_STATE

HtmlTextRenderer::HtmlTextRenderer() = default;
HtmlTextRenderer::~HtmlTextRenderer() = default;

// Everything of a run starts afresh, the colour stack included: open elements of an
// earlier document must not colour (and so hide) the text of the next rendering.
void HtmlTextRenderer::ResetRun(bool visibleOnly) {
  Clear();
  m_visibleOnly = visibleOnly;
  m_linkTexts.DeleteAll();  // a view of the items about to go
  m_items.clear();
  m_stack.Clear();
  m_foreground = kDefaultForeground;
  m_background = kDefaultBackground;
  m_bodyText = kDefaultForeground;
  m_tinyFont = m_hiddenSpan = m_colourHidden = false;
  m_tinyFontSeen = m_colourHiddenSeen = m_hiddenSpanSeen = false;
  m_hiddenBytes = false;
  m_divCapture = 0;
  m_divText.Clear();
  m_featureList.Clear();
  m_featureListBuilt = false;

  m_state = kText;
  m_lineStart = true;
  m_lastWasSpace = false;
  m_inPre = m_inForm = m_inAnchor = m_floating = m_inTitle = m_inComment = false;
  m_commentJustEnded = false;
  m_previous = m_beforeTag = 0;
  m_quote = 1;
  m_dashes = m_match = 0;
  ClearTag();
  m_entityLength = 0;
}

void HtmlTextRenderer::RenderHtml(const char* bytes, int32_t length, bool visibleOnly) {
  ResetRun(visibleOnly);
  if (bytes == nullptr || length <= 0) return;
  m_input = reinterpret_cast<const unsigned char*>(bytes);
  m_inputLength = length;
  for (m_pos = 0; m_pos < length; ++m_pos) {
    const unsigned char b = m_input[m_pos];
    // A comment between two letters or digits splits a word to hide it from filters.
    if (m_commentJustEnded) {
      if (ascii::IsAlnum(m_beforeTag) && ascii::IsAlnum(b)) {
        RecordEmpty(kItemSplitWord);
        RecordEmpty(kItemObscure);
      }
      m_commentJustEnded = false;
    }
    const int32_t end = ScanRun(b);
    if (end > m_pos) {
      m_previous = m_input[end - 1];
      m_pos = end - 1;
    } else {
      kHandlers[m_state](*this, b);
      m_previous = b;
    }
    assert(m_tagLength <= kMaxTagText && m_entityLength <= kMaxEntityName);
  }
  m_input = nullptr;
  m_inputLength = 0;
}

// ---- Runs --------------------------------------------------------------------------------

// The bytes from m_pos on that the current state handles alike, at once: the end of the
// run, or m_pos when the byte b there needs its handler. Each scanner does exactly what
// the handlers would do byte by byte; the byte that ends a run is checked here first, so
// that a run of none costs no call.
inline int32_t HtmlTextRenderer::ScanRun(unsigned char b) {
  switch (m_state) {
    case kText: return html::IsPlainTextByte(b) ? ScanText() : m_pos;
    case kTagName: return html::EndsElementName(b) ? m_pos : ScanTagName(b);
    case kAttributes: return b == '>' ? m_pos : ScanAttributes();
    case kDoubleQuoted: return b == '"' ? m_pos : ScanQuoted('"', '"');
    case kSingleQuoted: return b == '\'' || b == '"' ? m_pos : ScanQuoted('\'', '"');
    case kComment: return b == '-' || b == '>' ? m_pos : ScanComment();
    case kScript: case kStyle: return b == '<' ? m_pos : ScanUntil('<');
    default: return m_pos;
  }
}

// ---- Output ------------------------------------------------------------------------------

// Text inside a title, a comment or a floating block never reaches the output; hidden text
// (tiny font, hidden span, colour of the background) is left out of visible-only runs.
// contextClear is set by the division rule, which emits regardless of the context flags.
void HtmlTextRenderer::Emit(const char* bytes, int32_t n, bool contextClear) {
  if (!contextClear && (m_floating || m_inTitle || m_inComment)) return;
  if (m_colourHidden && !m_colourHiddenSeen) {
    for (int32_t i = 0; i < n; ++i)
      if (!ascii::IsCBlank(static_cast<unsigned char>(bytes[i]))) m_colourHiddenSeen = true;
  }
  const bool hidden = m_tinyFont || m_hiddenSpan || m_colourHidden;
  if (hidden && n > 0) m_hiddenBytes = true;
  if (m_visibleOnly && hidden) return;
  if (n == 1) AppendChar(bytes[0]);
  else Append(bytes, n);
}

void HtmlTextRenderer::EmitByte(char c) {
  Emit(&c, 1, false);
  if (m_divCapture == 1) {
    m_divText.AppendChar(c);
    m_divCapture = 2;
  }
}

void HtmlTextRenderer::EmitText(const char* text) {
  Emit(text, static_cast<int32_t>(std::strlen(text)), false);
}

void HtmlTextRenderer::AppendTag(unsigned char b) {
  if (m_tagLength < kMaxTagText) {
    m_tag[m_tagLength++] = static_cast<char>(b);
    m_tagLetters |= html::kLetterMasks[b];
  }
  m_tag[m_tagLength] = '\0';
}

void HtmlTextRenderer::SetTag(const char* text) {
  ClearTag();
  while (*text != '\0') AppendTag(static_cast<unsigned char>(*text++));
  m_tag[m_tagLength] = '\0';
}

// ---- States ------------------------------------------------------------------------------

void HtmlTextRenderer::OnText(unsigned char b) {
  if (b == '&') {
    m_entityLength = 0;
    m_state = kEntity;
  } else if (b == '<') {
    m_beforeTag = m_previous;
    ClearTag();
    m_state = kTagName;
  } else {
    TextByte(b);
  }
}

// Runs of blanks become one, line breaks one line feed, blanks at the start of a line
// vanish; inside pre nothing changes. A line break right after a tag becomes a space.
void HtmlTextRenderer::TextByte(unsigned char b) {
  char out = static_cast<char>(b);
  if (!m_inPre) {
    if (ascii::IsCBlank(b)) {
      if (b == '\r' || b == '\n') {
        if (m_lineStart) return;
        out = '\n';
        m_lineStart = true;
      } else {
        if (m_lastWasSpace || m_lineStart) return;
        m_lastWasSpace = true;
      }
    } else {
      m_lastWasSpace = false;
      m_lineStart = false;
    }
  }
  if ((b == '\r' || b == '\n') && m_previous == '>') out = ' ';
  EmitByte(out);
}

void HtmlTextRenderer::OnTagName(unsigned char b) {
  if (b == '>' || ascii::IsCBlank(b) || m_tagLength >= kMaxElementName) {
    EndElementName(b);
    return;
  }
  AppendTag(html::Normalise(b));
  if (m_tagLength != 3 || m_tag[0] != '!') return;
  if (std::memcmp(m_tag, "!--", 3) == 0) {
    ClearTag();
    m_inComment = true;
    m_dashes = 0;
    m_state = kComment;
  } else if (m_tag[1] != '-' && std::memcmp(m_tag, "!do", 3) != 0) {
    // "<!" that opens neither a comment nor a doctype: a bogus declaration.
    RecordEmpty(kItemShortDecl);
    RecordEmpty(kItemObscure);
  }
}

void HtmlTextRenderer::OnAttributes(unsigned char b) {
  AppendTag(html::Normalise(b));
  if (b == '>') {
    EndTagWithAttributes(m_pos);
  } else if (!ascii::IsCBlank(b)) {
    m_quote = TrackQuote(m_quote, b, &m_state);
  }
}

void HtmlTextRenderer::OnDoubleQuoted(unsigned char b) {
  AppendTag(html::Normalise(b));
  if (b == '"') {
    m_state = kAttributes;
    m_quote = 0;
  }
}

void HtmlTextRenderer::OnSingleQuoted(unsigned char b) {
  AppendTag(html::Normalise(b));
  if (b == '\'' || b == '"') {
    m_state = kAttributes;
    m_quote = 0;
  }
}

void HtmlTextRenderer::OnEntity(unsigned char b) {
  if (((b == '#' && m_entityLength == 0) || ascii::IsAlnum(b)) && m_entityLength < kMaxEntityName) {
    m_entity[m_entityLength++] = static_cast<char>(b);
    return;
  }
  // The terminating byte is consumed, whatever it is.
  char text[8];
  const int32_t n = DecodeHtmlEntity(m_entity, m_entityLength, text);
  if (n == 1) EmitByte(text[0]);
  else if (n > 1) Emit(text, n, false);
  m_state = kText;
}

void HtmlTextRenderer::OnComment(unsigned char b) {
  EmitByte(static_cast<char>(ascii::ToLower(b)));  // inComment keeps it out of the output
  if (b == '>' && m_dashes >= 2) {
    m_inComment = false;
    m_commentJustEnded = true;
    m_state = kText;
  } else if (b == '-') {
    ++m_dashes;
  } else {
    m_dashes = 0;
  }
}

void HtmlTextRenderer::OnScript(unsigned char b) {
  if (b == '<') m_state = kScriptLt;
}

void HtmlTextRenderer::OnScriptLt(unsigned char b) {
  if (b == '/') {
    m_match = 0;
    m_state = kScriptEnd;
  } else if (!ascii::IsCBlank(b)) {
    m_state = kScript;
  }
}

void HtmlTextRenderer::OnScriptEnd(unsigned char b) {
  if (ascii::IsCBlank(b)) return;
  if (ascii::ToLower(b) != static_cast<unsigned char>(kScriptWord[m_match])) {
    m_state = kScript;
  } else if (++m_match == kScriptWordLength) {
    m_state = kScriptAfter;
  }
}

void HtmlTextRenderer::OnScriptAfter(unsigned char b) {
  if (ascii::IsCBlank(b)) {
    // The rest of the closing tag is read as the attributes of a "script" tag.
    SetTag("script ");
    m_quote = 1;
    m_state = kAttributes;
  } else {
    m_state = b == '>' ? kText : kScript;
  }
}

// Style text is skipped; nothing reads it.
void HtmlTextRenderer::OnStyle(unsigned char b) {
  if (b == '<') m_state = kStyleLt;
}

void HtmlTextRenderer::OnStyleLt(unsigned char b) {
  if (b == '/') {
    m_match = 0;
    m_state = kStyleEnd;
  } else {
    m_state = kStyle;
  }
}

void HtmlTextRenderer::OnStyleEnd(unsigned char b) {
  if (ascii::ToLower(b) != static_cast<unsigned char>(kStyleWord[m_match])) {
    m_state = kStyle;
  } else if (++m_match == kStyleWordLength) {
    m_state = kStyleAfter;
  }
}

void HtmlTextRenderer::OnStyleAfter(unsigned char b) {
  m_tinyFont = false;
  if (ascii::IsCBlank(b)) {
    ClearTag();
    m_quote = 1;
    m_state = kAttributes;
  } else if (b == '>') {
    ClearTag();
    m_state = kText;
  } else {
    m_state = kStyle;
  }
}

// ---- Results -----------------------------------------------------------------------------

QrvStringVector& HtmlTextRenderer::LinkTexts() {
  m_linkTexts.DeleteAll();
  for (HtmlItem& item : m_items) {
    switch (item.kind) {
      case kItemImg: case kItemHref: case kItemForm: case kItemButton: case kItemOnMouse:
        m_linkTexts.Push(&item.text);
        break;
      default: break;
    }
  }
  return m_linkTexts;
}

const QrvString& HtmlTextRenderer::FeatureList() {
  static constexpr const char* kNames[] = {
      "",       "img",    "href",  "form",     "ilayer", "iframe", "button",
      "table",  "",       "displaynonespan",    "font",   "select", "obscureh",
      "splitw", "shortc", "imgina", "targeta", "percentc", "onmouse"};
  if (m_featureListBuilt) return m_featureList;
  m_featureListBuilt = true;
  int images = 0;
  for (const HtmlItem& item : m_items) {
    if (item.kind < kItemImg || item.kind > kItemOnMouse || item.kind == kItemFloating) continue;
    if (item.kind == kItemImg) ++images;
    m_featureList.Append(kNames[item.kind]);
    m_featureList.AppendChar('\n');
  }
  if (images > 1) {
    m_featureList.Append("img");
    m_featureList.AppendInt(images / 10 * 10);
    m_featureList.AppendChar('\n');
  }
  return m_featureList;
}

// Also true when only blanks were hidden: the two renderings then differ in their spaces,
// and the message must not let one stand for the other.
bool HtmlTextRenderer::HasHiddenContent() const {
  return m_tinyFontSeen || m_colourHiddenSeen || m_hiddenSpanSeen || m_hiddenBytes;
}

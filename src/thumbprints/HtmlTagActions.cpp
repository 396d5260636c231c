// What the renderer does when an element name or a whole tag has been read: line breaks
// and context flags by element name, and the items recorded from the attributes.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "analyzers/UrlText.h"
#include "model/AsciiClass.h"
#include "thumbprints/HtmlTextBytes.h"
#include "thumbprints/HtmlTextRenderer.h"

namespace {

constexpr int kRuleDashes = 63;  // a horizontal rule renders as this many '-'

// A row table indexed by its keys: a lookup probes a few slots from the key's hash instead
// of comparing the key with every row. Keys are short: a key and a looked-up name compare
// as one 64-bit word of their bytes (and their lengths). Built once, on the first lookup;
// read-only after.
class RowIndex {
 public:
  static constexpr size_t kLongestKey = 7;  // longer names match no row
  template <class Row>
  RowIndex(const Row* rows, size_t count, std::string_view (*keyOf)(const Row&)) {
    m_rows.fill(-1);
    for (size_t i = 0; i < count; ++i) {
      const std::string_view key = keyOf(rows[i]);
      assert(key.size() <= kLongestKey);  // the rows are the program's own: none is longer
      char padded[sizeof(uint64_t)] = {};
      std::memcpy(padded, key.data(), std::min(key.size(), kLongestKey));
      const uint64_t word = Word(padded, key.size());
      size_t at = Hash(word);
      while (m_rows[at] >= 0) at = (at + 1) % kSlots;
      m_rows[at] = static_cast<int>(i);
      m_words[at] = word;
      m_lengths[at] = key.size();
    }
  }
  // The row of name[0, length), or -1. name must have eight bytes to read.
  int Find(const char* name, size_t length) const {
    if (length == 0 || length > kLongestKey) return -1;
    const uint64_t word = Word(name, length);
    for (size_t at = Hash(word); m_rows[at] >= 0; at = (at + 1) % kSlots) {
      if (m_words[at] == word && m_lengths[at] == length) return m_rows[at];
    }
    return -1;
  }

 private:
  static constexpr unsigned kSlotBits = 7;  // five times the rows of either table: misses stop early
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  // The first length bytes of eight, the others cleared, in either byte order.
  static uint64_t Word(const char* bytes, size_t length) {
    uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    const unsigned shift = static_cast<unsigned>(8 * (sizeof w - length));
    if constexpr (std::endian::native == std::endian::little) return w << shift >> shift;
    return w >> shift << shift;
  }
  static size_t Hash(uint64_t word) { return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }
  std::array<int, kSlots> m_rows{};
  std::array<uint64_t, kSlots> m_words{};
  std::array<size_t, kSlots> m_lengths{};
};
static_assert(RowIndex::kLongestKey < sizeof(uint64_t), "a key and its cleared bytes fit in a word");

// The length of the element name that a tag text given to the attribute rows starts with:
// the bytes before its first space, when that comes early enough to end a row's key; 0
// otherwise.
constexpr size_t kLongestTagStart = 7;  // "button ", "iframe ", "ilayer ", "select "
size_t TagStartLength(const char* tag, int32_t length) {
  const size_t n = static_cast<size_t>(length) < kLongestTagStart ? static_cast<size_t>(length) : kLongestTagStart;
  const void* space = std::memchr(tag, ' ', n);
  return space == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(space) - tag);
}

// The end of a value in tag[0, length): the first byte from first on that closes it (the
// quote, or for an unquoted value a blank or '>') or a NUL; -1 when the buffer ends first.
// Callers pass the byte after the value's first one, so that byte never ends it.
int32_t ValueEnd(const char* tag, int32_t length, int32_t first, char quote) {
  if (first >= length) return -1;
  if (quote != 0) {
    const auto n = static_cast<size_t>(length - first);
    const void* closing = std::memchr(tag + first, quote, n);
    const size_t end = closing == nullptr ? n : static_cast<size_t>(static_cast<const char*>(closing) - (tag + first));
    const void* zero = std::memchr(tag + first, 0, end);
    if (zero != nullptr) return static_cast<int32_t>(static_cast<const char*>(zero) - tag);
    return closing == nullptr ? -1 : first + static_cast<int32_t>(end);
  }
  for (int32_t e = first; e < length; ++e) {
    const unsigned char c = static_cast<unsigned char>(tag[e]);
    if (c == 0 || ascii::IsCBlank(c) || c == '>') return e;
  }
  return -1;
}

// The value of the first occurrence from position from on that a space or a quote directly
// precedes and whose value ends inside the tag. Values of later occurrences start later:
// once a value written one way (unquoted, in '"' or in '\'') finds no end, no later value
// written that way can, and their search is skipped (a hostile tag of many unended
// occurrences would otherwise cost its length for each of them).
int32_t FindValueOnce(char* tag, int32_t length, std::string_view name, size_t from) {
  const std::string_view text(tag, static_cast<size_t>(length));
  bool endless[3] = {false, false, false};  // by quote: none, '"', '\''
  // The caller's first candidate is often the answer: it is tried before a search.
  const size_t start = text.substr(from, name.size()) == name ? from : text.find(name, from);
  for (size_t p = start; p != std::string_view::npos; p = text.find(name, p + 1)) {
    const char c = tag[p - 1];
    if (c != ' ' && c != '"' && c != '\'') continue;
    auto v = static_cast<int32_t>(p + name.size());
    while (v < length && tag[v] == ' ') ++v;
    if (v >= length) continue;
    const char quote = (tag[v] == '"' || tag[v] == '\'') ? tag[v] : 0;
    bool& noEnd = endless[quote == 0 ? 0 : quote == '"' ? 1 : 2];
    if (noEnd) continue;
    const int32_t start = quote != 0 ? v + 1 : v;
    const int32_t end = ValueEnd(tag, length, start + 1, quote);
    if (end < 0) {
      noEnd = true;
      continue;
    }
    tag[end] = '\0';
    return start;
  }
  return -1;
}

}  // namespace

// An attribute name looked for in the renderer's tag text, with the letter set of its bare
// form (HtmlTextBytes.h): FindAttributeValue can find nothing in a tag text that lacks one
// of those letters, so the search is skipped.
struct HtmlAttributeName {
  constexpr explicit HtmlAttributeName(const char* n) : name(n), letters(html::LetterSet(Bare(n))) {}
  static constexpr std::string_view Bare(std::string_view n) {
    return n.size() > 1 && n.back() == '=' ? n.substr(0, n.size() - 1) : n;
  }
  const char* name;
  uint32_t letters;
};

namespace {

constexpr HtmlAttributeName kAttrHref("href=");
constexpr HtmlAttributeName kAttrOnMouseOver("onmouseover=");
constexpr HtmlAttributeName kAttrWindowStatus("window.status=");
constexpr HtmlAttributeName kAttrHttp("http");
constexpr HtmlAttributeName kAttrTarget("target=");
constexpr HtmlAttributeName kAttrSrc("src=");
constexpr HtmlAttributeName kAttrAction("action=");
constexpr HtmlAttributeName kAttrRowSpan("rowspan=");
constexpr HtmlAttributeName kAttrStyle("style=");
constexpr HtmlAttributeName kAttrButtonJump("onclick=\"location.href=unescape(");

}  // namespace

int32_t FindAttributeValue(char* tag, int32_t length, const char* name) {
  if (tag == nullptr || name == nullptr || length <= 0) return -1;
  const std::string_view full(name);
  if (full.empty()) return -1;
  const bool orBare = full.size() > 1 && full.back() == '=';
  const std::string_view bare = orBare ? full.substr(0, full.size() - 1) : full;
  // Every occurrence of the name holds its bare form, so neither search can find anything
  // before the first occurrence of that (names start after a byte: position 1 at least).
  const size_t first = std::string_view(tag, static_cast<size_t>(length)).find(bare, 1);
  if (first == std::string_view::npos) return -1;
  int32_t at = FindValueOnce(tag, length, full, first);
  if (at < 0 && orBare) at = FindValueOnce(tag, length, bare, first);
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
  if (!wasStyle) AppendTag(html::Normalise(terminator));
}

// A paragraph or a list starts on a fresh line: one line break, never two.
void HtmlTextRenderer::LineBreakOnce(HtmlTextRenderer& r) {
  if (!r.m_lineStart) r.EmitByte('\n');
  r.m_lineStart = true;
}

// The end of a cell or a division ends any floating block.
void HtmlTextRenderer::EndFloatingBlock(HtmlTextRenderer& r) {
  r.EmitByte(' ');
  r.m_floating = false;
}

// Element names that change the output or the context. Any other name (among them "/html",
// "/p" and "/font") changes nothing.
const HtmlTextRenderer::NameRow HtmlTextRenderer::kNameRows[] = {
    {"br", [](HtmlTextRenderer& r) {
       r.EmitByte('\n');
       r.m_lineStart = true;
     }},
    {"p", LineBreakOnce}, {"ol", LineBreakOnce}, {"ul", LineBreakOnce},
    {"/ul", LineBreakOnce}, {"/ol", LineBreakOnce},
    {"/span", [](HtmlTextRenderer& r) { r.m_hiddenSpan = false; }},
    {"pre", [](HtmlTextRenderer& r) { r.m_inPre = true; }},
    {"/pre", [](HtmlTextRenderer& r) { r.m_inPre = false; }},
    {"form", [](HtmlTextRenderer& r) { r.m_inForm = true; }},
    {"/form", [](HtmlTextRenderer& r) {
       r.EmitByte(' ');
       r.m_inForm = false;
     }},
    {"/td", EndFloatingBlock}, {"/div", EndFloatingBlock},
    {"a", [](HtmlTextRenderer& r) { r.m_inAnchor = true; }},
    {"/a", [](HtmlTextRenderer& r) {
       r.EmitByte(' ');
       r.m_inAnchor = false;
     }},
    {"hr", [](HtmlTextRenderer& r) {
       static const std::string kDashes(kRuleDashes, '-');
       r.EmitByte('\n');
       r.EmitText(kDashes.c_str());
       r.EmitByte('\n');
       r.m_lineStart = true;
     }},
    {"li", [](HtmlTextRenderer& r) {
       if (!r.m_lineStart) r.EmitByte('\n');
       r.EmitText("* ");
       r.m_lineStart = false;
     }},
    {"script", [](HtmlTextRenderer& r) { r.m_state = kScript; }},
    {"style", [](HtmlTextRenderer& r) {
       r.SetTag("style ");
       r.m_state = kStyle;
     }},
    {"title", [](HtmlTextRenderer& r) { r.m_inTitle = true; }},
    {"/title", [](HtmlTextRenderer& r) { r.m_inTitle = false; }},
};

struct HtmlTextRenderer::RowIndexes {
  RowIndex names;
  RowIndex attributes;  // by the element name before the space of the key
};

void HtmlTextRenderer::ApplyNameRow(const char* name, int32_t length) {
  const int row = kRowIndexes.names.Find(name, static_cast<size_t>(length));
  if (row >= 0) kNameRows[row].apply(*this);
}

// ---- Whole tags --------------------------------------------------------------------------

void HtmlTextRenderer::EndTagWithAttributes(int32_t at) {
  // A link immediately closed ("<a href=...></a>") shows nothing to click: not recorded.
  bool directFollow = false;
  if (at + 4 < m_inputLength) {
    const unsigned char* next = m_input + at + 1;
    directFollow = next[0] == '<' && next[1] == '/' && (next[2] | 0x20) == 'a' && next[3] == '>';
  }
  ProcessTagEnd(m_tag, m_tagLength);
  ApplyAttributeRow(directFollow);
  m_state = kText;
}

// Tags with attributes, by the start of their text ("img src=..." starts with "img ").
const HtmlTextRenderer::AttributeRow HtmlTextRenderer::kAttributeRows[] = {
    {"a ", [](HtmlTextRenderer& r, bool directFollow) { r.RecordLink(directFollow); }},
    {"area ", [](HtmlTextRenderer& r, bool directFollow) {
       r.RecordLink(directFollow);
       r.RecordEmpty(kItemObscure);
     }},
    {"p ", [](HtmlTextRenderer&, bool) {}},
    {"img ", [](HtmlTextRenderer& r, bool) {
       const int32_t v = r.FindTagValue(kAttrSrc);
       if (v >= 0) r.Record(kItemImg, r.m_tag + v);
       if (r.m_inAnchor) r.Record(kItemImgInAnchor, v >= 0 ? r.m_tag + v : "");
     }},
    {"ilayer ", [](HtmlTextRenderer& r, bool) { r.RecordValue(kItemIlayer, kAttrSrc); }},
    {"iframe ", [](HtmlTextRenderer& r, bool) { r.RecordValue(kItemIframe, kAttrSrc); }},
    {"button ", [](HtmlTextRenderer& r, bool) {
       r.RecordValue(kItemButton, kAttrButtonJump);
       r.RecordEmpty(kItemObscure);
     }},
    {"form ", [](HtmlTextRenderer& r, bool) { r.RecordValue(kItemForm, kAttrAction); }},
    {"table ", [](HtmlTextRenderer& r, bool) { r.RecordEmpty(kItemTable); }},
    {"td ", [](HtmlTextRenderer& r, bool) {
       // A cell spanning rows is the classic place for text pushed out of sight. A span of
       // one ("1", "1 ...", "1>...") is an ordinary cell, quoted or not.
       const char* t = r.m_tag;
       const int32_t v = r.FindTagValue(kAttrRowSpan);
       const bool one = v >= 0 && t[v] == '1' && (t[v + 1] == '\0' || t[v + 1] == ' ' || t[v + 1] == '>');
       r.m_floating = v >= 0 && !one;
       if (r.m_floating) r.RecordEmpty(kItemFloating);
     }},
    {"div ", [](HtmlTextRenderer& r, bool) {
       r.m_floating = false;
       const int32_t v = r.FindTagValue(kAttrStyle);
       if (v >= 0 && std::strncmp(r.m_tag + v, "float:", 6) == 0) {
         r.m_floating = true;
         r.RecordEmpty(kItemFloating);
       }
     }},
    {"title ", [](HtmlTextRenderer& r, bool) { r.m_inTitle = true; }},
    {"font ", [](HtmlTextRenderer& r, bool) { r.RecordEmpty(kItemFont); }},
    {"span ", [](HtmlTextRenderer& r, bool) {
       const std::string_view text(r.m_tag, static_cast<size_t>(r.m_tagLength));
       const size_t style = text.find("style");
       if (style == std::string_view::npos) return;
       r.m_hiddenSpan = false;
       if (text.find("display:", style + 5) != std::string_view::npos &&
           text.find("none") != std::string_view::npos) {
         r.m_hiddenSpan = true;
         r.m_hiddenSpanSeen = true;
         r.RecordEmpty(kItemHiddenSpan);
       }
     }},
    {"select ", [](HtmlTextRenderer& r, bool) { r.RecordEmpty(kItemSelect); }},
};

// Built when the program starts (a few hundred instructions): a lookup then carries no
// first-use guard, nor the building code around it.
const HtmlTextRenderer::RowIndexes HtmlTextRenderer::kRowIndexes{
    RowIndex(kNameRows, std::size(kNameRows), +[](const NameRow& row) { return row.name; }),
    RowIndex(kAttributeRows, std::size(kAttributeRows),
             +[](const AttributeRow& row) { return row.tagStart.substr(0, row.tagStart.size() - 1); })};

// Every row's key is an element name and one space, so the tag text starts with at most
// one of them: the one named by the text before its first space.
void HtmlTextRenderer::ApplyAttributeRow(bool directFollow) {
  const int row = kRowIndexes.attributes.Find(m_tag, TagStartLength(m_tag, m_tagLength));
  if (row >= 0) kAttributeRows[row].apply(*this, directFollow);
}

// FindAttributeValue in the tag text, skipped when the text lacks a letter of the name.
int32_t HtmlTextRenderer::FindTagValue(const HtmlAttributeName& name) {
  if ((name.letters & ~m_tagLetters) != 0) return -1;
  return FindAttributeValue(m_tag, m_tagLength, name.name);
}

// A link (a, area): its address, an http text written into the status line, a target.
void HtmlTextRenderer::RecordLink(bool directFollow) {
  int32_t v = FindTagValue(kAttrHref);
  if (v >= 0 && !directFollow) Record(kItemHref, m_tag + v);
  if (FindTagValue(kAttrOnMouseOver) >= 0 && FindTagValue(kAttrWindowStatus) >= 0 &&
      (v = FindTagValue(kAttrHttp)) >= 0 && !directFollow)
    Record(kItemOnMouse, m_tag + v);
  if (FindTagValue(kAttrTarget) >= 0) RecordEmpty(kItemTarget);
}

// Records the value of one attribute of the tag, when it has it.
void HtmlTextRenderer::RecordValue(int32_t kind, const HtmlAttributeName& attribute) {
  const int32_t v = FindTagValue(attribute);
  if (v >= 0) Record(kind, m_tag + v);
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
  HtmlItem& item = m_items.emplace_back();
  item.kind = kind;
  item.text.Assign(decoded);
  if (escaped) {
    RecordEmpty(kItemObscure);
    RecordEmpty(kItemEscaped);
    m_items.back().mailto = std::strncmp(text, "mailto:", 7) == 0 ? 1 : 0;
  }
}

void HtmlTextRenderer::RecordEmpty(int32_t kind) {
  m_items.emplace_back().kind = kind;
}

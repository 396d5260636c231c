// The end-of-tag processing of the renderer: the colours a tag sets, tiny fonts, the
// division rule and the colour stack, which together decide whether text is hidden.
//
// t is a normalised tag text of at most kMaxTagText bytes (lower case, blanks as spaces):
// the element name alone, or the whole tag up to its '>'. Every search stays inside it.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/AsciiClass.h"
#include "thumbprints/HtmlColours.h"
#include "thumbprints/HtmlTextBytes.h"
#include "thumbprints/HtmlTextRenderer.h"

namespace {

constexpr int32_t kSizeRuleText = 999;  // the size rules look at the first 999 bytes
constexpr int kSizeWindow = 9;          // bytes looked at after " size" / "font-size"
constexpr int kTinyFontSize = 1;        // font sizes up to this are too small to read
// The shortest of the words looked for in a tag text (" size", "style", "color", " text"):
// a shorter text (most element names alone) holds none of them.
constexpr size_t kShortestKeyword = 5;

using std::string_view;
constexpr size_t npos = string_view::npos;

// A word looked for in tag texts, with its letter set.
struct Word {
  constexpr explicit Word(string_view w) : text(w), letters(html::LetterSet(w)) {}
  string_view text;
  uint32_t letters;
};

constexpr Word kWordSize(" size");
constexpr Word kWordFontSize("font-size");
constexpr Word kWordStyle("style");
constexpr Word kWordBackgroundColor("background-color");
constexpr Word kWordBackground("background:");
constexpr Word kWordColor("color");
constexpr Word kWordColorAttribute(" color");
constexpr Word kWordBgcolorAttribute(" bgcolor");
constexpr Word kWordTextAttribute(" text");
constexpr uint32_t kLetterT = html::LetterSet("t");

}  // namespace

// A tag text and (a superset of) the set of letters it holds (HtmlTextBytes.h).
struct HtmlTagText {
  HtmlTagText(string_view t, uint32_t set) : text(t), letters(set) {}
  // text.find(word, from).
  size_t Find(const Word& word, size_t from = 0) const {
    return (word.letters & ~letters) != 0 ? npos : text.find(word.text, from);
  }
  // The first n bytes; the letter set of the whole stays a superset of theirs.
  HtmlTagText Head(size_t n) const { return HtmlTagText(text.substr(0, n), letters); }

  string_view text;
  uint32_t letters;
};

namespace {

// Bytes that end the name an element has on the colour stack.
constexpr auto kStackNameEnds = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = ascii::IsCBlank(static_cast<unsigned char>(b)) || b == 0 || b == '\\' || b == '>';
  return table;
}();

bool EndsStackName(char c) { return kStackNameEnds[static_cast<unsigned char>(c)]; }

// Bytes that end an element name or an attribute colour value.
constexpr auto kNameEnds = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    table[b] = ascii::IsCBlank(c) || c == '"' || c == '\'' || c == '=' || c == ',' || c == '<' || c == '>' || c == 0;
  }
  return table;
}();

bool EndsName(unsigned char c) { return kNameEnds[c]; }

// An attribute written as name, blanks, '=', blanks, one optional quote and a value that
// runs to the next name-ending byte; the first occurrence of the name decides.
bool FindTagAttribute(const HtmlTagText& tag, const Word& name, string_view* value) {
  const string_view t = tag.text;
  size_t i = tag.Find(name);
  if (i == npos) return false;
  i += name.text.size();
  while (i < t.size() && ascii::IsCBlank(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= t.size() || t[i] != '=') return false;
  ++i;
  while (i < t.size() && ascii::IsCBlank(static_cast<unsigned char>(t[i]))) ++i;
  if (i < t.size() && (t[i] == '"' || t[i] == '\'')) ++i;
  size_t end = i;
  while (end < t.size() && !EndsName(static_cast<unsigned char>(t[end]))) ++end;
  if (end == i) return false;
  *value = t.substr(i, end - i);
  return true;
}

bool AttributeColour(const HtmlTagText& tag, const Word& name, uint32_t* colour) {
  string_view value;
  return FindTagAttribute(tag, name, &value) &&
         ParseColourValue(value.data(), static_cast<int32_t>(value.size()), colour);
}

// atoi of the digits at text[i], bounded by the text and saturated.
int DigitsValue(string_view text, size_t i) {
  long v = 0;
  for (; i < text.size() && ascii::IsDigit(static_cast<unsigned char>(text[i])); ++i) v = v < 100000 ? v * 10 + (text[i] - '0') : v;
  return static_cast<int>(v);
}

// " size=N": 1 when N <= 1, 0 when a number is larger, -1 when the rule finds no number
// (a '+' or '-' after the '=' ends it: relative sizes say nothing).
int SizeAttributeTiny(string_view t, size_t at) {
  bool equals = false;
  for (size_t i = at, k = 0; k < kSizeWindow && i < t.size(); ++i, ++k) {
    const char c = t[i];
    if (c == '\0' || c == '>') break;
    if (c == '=') {
      equals = true;
    } else if (equals && (c == '+' || c == '-')) {
      return -1;
    } else if (equals && ascii::IsDigit(static_cast<unsigned char>(c))) {
      return DigitsValue(t, i) <= kTinyFontSize ? 1 : 0;
    }
  }
  return -1;
}

// "font-size:" of 0 to 3 pixels (or a bare 0 to 3) is text nobody can read. The window is
// 9 bytes of the tag text with its blanks; the blanks are dropped after it is taken, so
// blanks before the size use up the window.
bool StyleSizeTiny(string_view t, size_t at) {
  static constexpr const char* kTinySizes[] = {"0px", "1px", "2px", "3px", "0;", "1;", "2;", "3;"};
  char window[kSizeWindow + 2];
  size_t n = 0;
  for (size_t i = at, k = 0; k < kSizeWindow && i < t.size(); ++i, ++k) {
    if (t[i] == '\0' || t[i] == ';') break;
    if (t[i] != ' ') window[n++] = t[i];
  }
  window[n++] = ';';
  const string_view w(window, n);
  for (const char* size : kTinySizes) {
    const size_t m = w.find(size);
    if (m == npos) continue;
    return m == 0 || !ascii::IsDigit(static_cast<unsigned char>(w[m - 1]));
  }
  return false;
}

// Pops of an opening tag: a new row closes the open row of its table, a new cell the
// open cell of its row, a new table section the open one; a paragraph closes an open
// paragraph (or other inline element) unless a block element is on top.
void PopForOpening(HtmlColourStack& stack, string_view name) {
  auto popUnlessFirst = [&stack](const char* target, const char* barrier) {
    const int32_t at = stack.FindNearest(target);
    if (at >= 0 && at > stack.FindNearest(barrier)) stack.PopTo(at);
  };
  if (name == "tr") popUnlessFirst("tr", "table");
  else if (name == "td") popUnlessFirst("td", "tr");
  else if (name == "thead") popUnlessFirst("thead", "table");
  else if (name == "p") stack.PopParagraph();
}

// Replaces the first occurrence of from in name[0, length) by to, of the same length
// (th/td, tbody|tfoot/thead). Names are short: a plain loop.
template <size_t N>
void ReplaceFirstInName(char* name, size_t length, const char (&from)[N], const char (&to)[N]) {
  for (size_t at = 0; at + (N - 1) <= length; ++at) {
    if (name[at] == from[0] && std::memcmp(name + at, from, N - 1) == 0) {
      std::memcpy(name + at, to, N - 1);
      return;
    }
  }
}

}  // namespace

void HtmlTextRenderer::ProcessTagEnd(const char* text, int32_t length) {
  const string_view t(text, static_cast<size_t>(length));
  const bool mayHoldKeyword = t.size() >= kShortestKeyword;
  bool fgSet = false, bgSet = false;
  uint32_t fg = 0, bg = 0;

  size_t nameEnd = 0;
  while (nameEnd < t.size() && !EndsName(static_cast<unsigned char>(t[nameEnd]))) ++nameEnd;
  const string_view element = t.substr(0, nameEnd);
  const HtmlTagText tag(t, m_tagLetters);
  if (mayHoldKeyword && element != "/font") bgSet = AttributeColour(tag, kWordBgcolorAttribute, &bg);
  // Outside a capture only a division moves the division rule.
  if (m_divCapture != 0 || element == "div" || element == "/div")
    ApplyDivisionRule(element.data(), static_cast<int32_t>(element.size()));
  if (element == "body") {
    // The body starts black on white whatever its bgcolor says; its text colour is the
    // colour of tables that set none.
    fg = kDefaultForeground;
    bg = kDefaultBackground;
    fgSet = bgSet = true;
    m_bodyText = kDefaultForeground;
    string_view value;
    if (FindTagAttribute(tag, kWordTextAttribute, &value)) {
      if (!ParseColourValue(value.data(), static_cast<int32_t>(value.size()), &fg)) fg = kDefaultForeground;
      m_bodyText = fg;
    }
  }

  if (mayHoldKeyword) {
    ApplySizeRules(tag);
    size_t at = tag.Find(kWordBackgroundColor);
    if (at == npos) at = tag.Find(kWordBackground);
    if (at != npos && ScanStyleColour(text, length, static_cast<int32_t>(at), &bg)) bgSet = true;
    // A colour in the style wins; a font's color attribute counts only without one.
    if (ForegroundOfStyle(tag, &fg)) {
      fgSet = true;
    } else if (t.substr(0, 5) == "table") {
      fg = m_bodyText;
      fgSet = true;
    } else if (element == "font") {
      fgSet = AttributeColour(tag, kWordColorAttribute, &fg);
    }
  } else {
    m_tinyFont = false;  // what the size rules decide for a text without a size
  }
  UpdateColourStack(text, length, fgSet, fg, bgSet, bg);
}

// The first letters of divisions opened one after another are collected; when a word
// spelt that way closes, it is put back into the text, where the filters can see it.
void HtmlTextRenderer::ApplyDivisionRule(const char* element, int32_t length) {
  const string_view e(element, static_cast<size_t>(length));
  if (e == "div") {
    if (m_divCapture != 3) m_divText.Clear();
    m_divCapture = 1;
  } else if (e == "/div") {
    if (m_divCapture == 3 && m_divText.Length() > 2) {
      Emit(" ", 1, true);
      Emit(m_divText.CStr(), m_divText.Length(), true);
      Emit(" ", 1, true);
    }
    m_divText.Clear();
    m_divCapture = 0;
  } else {
    m_divCapture = m_divCapture == 2 ? 3 : 0;
  }
}

void HtmlTextRenderer::ApplySizeRules(const HtmlTagText& whole) {
  const HtmlTagText head = whole.Head(kSizeRuleText);
  const string_view t = head.text;
  const size_t size = head.Find(kWordSize);
  if (size != npos) {
    if (SizeAttributeTiny(t, size + 5) == 1) m_tinyFont = m_tinyFontSeen = true;
    return;  // a larger or relative size leaves the font as it was
  }
  const size_t fontSize = head.Find(kWordFontSize);
  if (fontSize != npos && head.Find(kWordStyle) != npos) {
    m_tinyFont = StyleSizeTiny(t, fontSize + 9);
    if (m_tinyFont) m_tinyFontSeen = true;
    return;
  }
  m_tinyFont = false;
}

// The foreground "color": an occurrence inside another word ("bgcolor",
// "background-color") is passed over, twice at most; "fgcolor" counts.
bool HtmlTextRenderer::ForegroundOfStyle(const HtmlTagText& tag, uint32_t* fg) const {
  const string_view t = tag.text;
  size_t at = tag.Find(kWordColor);
  for (int tests = 0; tests < 2 && at != npos; ++tests) {
    if (at < 2) break;
    const unsigned char before = static_cast<unsigned char>(t[at - 1]);
    if (ascii::IsCBlank(before) || before == ';' || before == '"' || before == '\'') break;
    if (t.substr(at - 2, 7) == "fgcolor") break;
    at = tag.Find(kWordColor, at + 5);
  }
  return at != npos && ScanStyleColour(t.data(), static_cast<int32_t>(t.size()), static_cast<int32_t>(at), fg);
}

void HtmlTextRenderer::UpdateColourStack(const char* text, int32_t length, bool fgSet, uint32_t fg,
                                         bool bgSet, uint32_t bg) {
  // The stack name is the tag text up to a stack-name end, at most kMaxStackName bytes
  // with the '/' of a closing tag; a closing tag pops back to the name after its '/'. The
  // key is built from those bytes directly.
  const bool closing = length > 0 && text[0] == '/';
  const int32_t end = std::min(length, static_cast<int32_t>(kMaxStackName));
  HtmlColourStack::Key key{};
  char* name = key.name;
  size_t n = 0;
  for (int32_t i = closing ? 1 : 0; i < end && !EndsStackName(text[i]); ++i) name[n++] = text[i];
  if ((m_tagLetters & kLetterT) != 0) {  // every name renamed holds a 't'
    ReplaceFirstInName(name, n, "th", "td");
    ReplaceFirstInName(name, n, "tbody", "thead");
    ReplaceFirstInName(name, n, "tfoot", "thead");
  }

  if (closing) {
    if (n == 1 && name[0] == 'p') m_stack.PopParagraph();
    else m_stack.PopBackTo(key);
  } else {
    PopForOpening(m_stack, string_view(name, n));
    m_stack.Push(key, fgSet ? fg : m_stack.TopForeground(), bgSet ? bg : m_stack.TopBackground());
  }
  const uint32_t foreground = m_stack.TopForeground();
  const uint32_t background = m_stack.TopBackground();
  if (foreground == m_foreground && background == m_background) return;  // hidden as before
  m_foreground = foreground;
  m_background = background;
  m_colourHidden = ColoursClose(m_background, m_foreground);
}

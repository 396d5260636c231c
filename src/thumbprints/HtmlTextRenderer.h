// HtmlTextRenderer: turns the HTML body of a message (UTF-8) into text in one pass and
// records the links and hidden-content tricks met on the way. One renderer per message;
// the renderer object is itself the rendered text.
//
// The HTML is hostile input. The renderer is a byte state machine that builds no tree and
// never fails: every byte moves it by a constant amount of work, except at the end of a
// tag (searches in a tag text of at most kMaxTagText bytes) and on the colour stack
// (amortised constant, see HtmlColourStack.h). Tag texts are cut at kMaxTagText bytes
// (the rest of the tag is still consumed), element names end at kMaxElementName bytes,
// reference names at kMaxEntityName bytes, recorded texts at kMaxItemText bytes. Whatever
// state the input ends in is abandoned; the output holds what was emitted so far.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/QrvString.h"
#include "model/QrvVector.h"
#include "thumbprints/HtmlColourStack.h"

constexpr int32_t kMaxTagText = 1000;     // a tag's normalised text is cut here
constexpr int32_t kMaxElementName = 257;  // an element name ends when it reaches this length
constexpr int32_t kMaxItemText = 1000;    // decoding buffer of a recorded text (999 + zero)

// Kinds of recorded items; FeatureList writes their names.
enum HtmlItemKind : int32_t {
  kItemImg = 1,          // img src
  kItemHref = 2,         // a / area href
  kItemForm = 3,         // form action
  kItemIlayer = 4,       // ilayer src
  kItemIframe = 5,       // iframe src
  kItemButton = 6,       // button whose onclick jumps to an unescaped address
  kItemTable = 7,        // table with attributes
  kItemFloating = 8,     // td with a row span, floating div (no name)
  kItemHiddenSpan = 9,   // span hidden by its style
  kItemFont = 10,        // font with attributes
  kItemSelect = 11,      // select with attributes
  kItemObscure = 12,     // one of several obscuring tricks
  kItemSplitWord = 13,   // a comment between two letters or digits
  kItemShortDecl = 14,   // a declaration "<!" that is neither a comment nor a doctype
  kItemImgInAnchor = 15, // img inside a link
  kItemTarget = 16,      // a / area with a target
  kItemEscaped = 17,     // a recorded text that contained an escape
  kItemOnMouse = 18,     // a / area that writes an http text into the status line
};

struct HtmlTagText;  // a tag text being processed (HtmlTagStyle.cpp)
struct HtmlAttributeName;  // an attribute name with its letter set (HtmlTagActions.cpp)

struct HtmlItem {
  int32_t kind = 0;
  QrvString text;      // decoded, lower case (tag texts are normalised)
  int32_t mailto = 0;  // 1 only on kItemEscaped items of "mailto:" links
};

// Finds the value of the attribute name in a normalised tag text: a space or quote directly
// followed by name, then spaces; a quoted value runs to its closing quote or a zero byte,
// an unquoted one to a zero byte, blank or '>'. The byte ending the value is overwritten
// with a zero byte. An occurrence without an end inside tag[0, length) is skipped; when
// nothing is found and name ends in '=', the search is repeated once without the '='.
// Returns the value's position, or -1.
int32_t FindAttributeValue(char* tag, int32_t length, const char* name);

class HtmlTextRenderer : public QrvString {
 public:
  HtmlTextRenderer();
  ~HtmlTextRenderer() override;
  HtmlTextRenderer(const HtmlTextRenderer&) = delete;
  HtmlTextRenderer& operator=(const HtmlTextRenderer&) = delete;

  // Resets the state and renders bytes[0, length); visibleOnly leaves hidden text out.
  // The output is this string. Null or a negative length renders nothing.
  void RenderHtml(const char* bytes, int32_t length, bool visibleOnly);
  // Texts of the recorded link items of the last run (images, links, form actions, button
  // targets, status-line links), in order: the items' own texts, refilled on every call and
  // emptied by the next RenderHtml. The renderer owns them: callers read them, and never
  // take them out of the vector.
  QrvStringVector& LinkTexts();
  // Names of the recorded items of the last run, one per line, with an "img<tens>" line
  // when there was more than one image; built once per run, owned by the renderer.
  const QrvString& FeatureList();
  // True when the last run met tiny-font, colour-hidden or hidden-span content, or hid
  // any byte at all: when false, both modes give the same text.
  bool HasHiddenContent() const;
  // The recorded items of the last run, in order.
  const std::vector<HtmlItem>& Items() const { return m_items; }
  // Depth of the colour stack after the last run.
  int32_t ColourStackDepth() const { return m_stack.Depth(); }

 private:
  enum State : uint8_t {
    kText, kTagName, kAttributes, kDoubleQuoted, kSingleQuoted, kEntity, kComment,
    kScript, kScriptLt, kScriptEnd, kScriptAfter, kStyle, kStyleLt, kStyleEnd, kStyleAfter,
    kStateCount
  };
  using Handler = void (*)(HtmlTextRenderer& renderer, unsigned char b);
  static const Handler kHandlers[kStateCount];

  void ResetRun(bool visibleOnly);
  // Runs of bytes handled in bulk (ScanRun in HtmlTextRenderer.cpp, the rest HtmlTextRuns.cpp).
  // A run may take the byte that ends it too, with what that byte's handler does, when
  // the handler needs nothing but the tag text and the position.
  int32_t ScanRun(unsigned char b);
  int32_t ScanText();
  int32_t ScanTagName(unsigned char b);
  int32_t ScanAttributes();
  int32_t ScanQuoted(char quote, char other);
  int32_t QuotedEnd(int32_t from, char quote, char other) const;
  int32_t ScanComment();
  int32_t ScanUntil(unsigned char stop);
  // The quote tracker of the attribute text after its byte c (no blank): 1 before the first
  // attribute byte, 0 inside a name, 2 after '=', 4 after an unquoted value (from then on
  // no quote opens a quoted value). A quote that opens a value sets *state.
  static int TrackQuote(int quote, unsigned char c, State* state) {
    switch (quote) {
      case 1: return 0;
      case 0: return c == '=' ? 2 : 0;
      case 2:
        if (c == '"') *state = kDoubleQuoted;
        else if (c == '\'') *state = kSingleQuoted;
        else return 4;
        return 2;
      default: return quote;
    }
  }
  // State handlers (HtmlTextRenderer.cpp).
  void OnText(unsigned char b);
  void OnTagName(unsigned char b);
  void OnAttributes(unsigned char b);
  void OnDoubleQuoted(unsigned char b);
  void OnSingleQuoted(unsigned char b);
  void OnEntity(unsigned char b);
  void OnComment(unsigned char b);
  void OnScript(unsigned char b);
  void OnScriptLt(unsigned char b);
  void OnScriptEnd(unsigned char b);
  void OnScriptAfter(unsigned char b);
  void OnStyle(unsigned char b);
  void OnStyleLt(unsigned char b);
  void OnStyleEnd(unsigned char b);
  void OnStyleAfter(unsigned char b);
  void TextByte(unsigned char b);

  // Output: every piece of text goes through these.
  void Emit(const char* bytes, int32_t n, bool contextClear);
  void EmitByte(char c);
  void EmitPlainRun(const char* bytes, int32_t n, bool endsInBlank);
  void EmitText(const char* text);
  void AppendTag(unsigned char b);
  void AppendTagRun(int32_t from, int32_t to);
  void SetTag(const char* text);
  void ClearTag() {
    m_tagLength = 0;
    m_tagLetters = 0;
    m_tag[0] = '\0';
  }

  // Tag actions (HtmlTagActions.cpp): two row tables, one keyed by the element name, one
  // by the start of the whole tag text; the row whose key matches applies.
  struct NameRow {
    std::string_view name;
    void (*apply)(HtmlTextRenderer& renderer);
  };
  struct AttributeRow {
    std::string_view tagStart;
    void (*apply)(HtmlTextRenderer& renderer, bool directFollow);
  };
  static const NameRow kNameRows[];
  static const AttributeRow kAttributeRows[];
  struct RowIndexes;  // both tables indexed by their keys (HtmlTagActions.cpp)
  static const RowIndexes kRowIndexes;
  void EndElementName(unsigned char terminator);
  void ApplyNameRow(const char* name, int32_t length);
  // The '>' at input position at ends a tag with attributes.
  void EndTagWithAttributes(int32_t at);
  void ApplyAttributeRow(bool directFollow);
  static void LineBreakOnce(HtmlTextRenderer& renderer);
  static void EndFloatingBlock(HtmlTextRenderer& renderer);
  int32_t FindTagValue(const HtmlAttributeName& name);
  void RecordLink(bool directFollow);
  void RecordValue(int32_t kind, const HtmlAttributeName& attribute);
  void Record(int32_t kind, const char* text);
  void RecordEmpty(int32_t kind);

  // End-of-tag processing: colours, sizes, the division rule (HtmlTagStyle.cpp).
  // t is m_tag or its start, with m_tagLetters.
  void ProcessTagEnd(const char* t, int32_t length);
  void ApplyDivisionRule(const char* element, int32_t length);
  void ApplySizeRules(const HtmlTagText& tag);
  bool ForegroundOfStyle(const HtmlTagText& tag, uint32_t* fg) const;
  void UpdateColourStack(const char* t, int32_t length, bool fgSet, uint32_t fg, bool bgSet,
                         uint32_t bg);

  // Results of the run.
  bool m_visibleOnly = true;
  std::vector<HtmlItem> m_items;
  HtmlColourStack m_stack;
  uint32_t m_foreground = 0, m_background = 0xFFFFFF, m_bodyText = 0;
  bool m_tinyFont = false, m_hiddenSpan = false, m_colourHidden = false;
  bool m_tinyFontSeen = false, m_colourHiddenSeen = false, m_hiddenSpanSeen = false;
  bool m_hiddenBytes = false;  // some byte was left out (or would be) as hidden
  int m_divCapture = 0;
  QrvString m_divText;
  // A view of texts that the items own: it never deletes them.
  class LinkTextView : public QrvStringVector {
   public:
    ~LinkTextView() override { m_count = 0; }  // nothing of its own to delete
    void DeleteItem(void*) override {}
  };
  LinkTextView m_linkTexts;
  QrvString m_featureList;
  bool m_featureListBuilt = false;

  // Parser state of the run.
  const unsigned char* m_input = nullptr;
  int32_t m_inputLength = 0;
  int32_t m_pos = 0;  // position of the byte being handled
  State m_state = kText;
  bool m_lineStart = true, m_lastWasSpace = false;
  bool m_inPre = false, m_inForm = false, m_inAnchor = false, m_floating = false;
  bool m_inTitle = false, m_inComment = false, m_commentJustEnded = false;
  unsigned char m_previous = 0;   // the input byte before the current one
  unsigned char m_beforeTag = 0;  // the input byte before the last '<'
  int m_quote = 1;                // quote tracker of the attribute text
  int m_dashes = 0;               // '-' just before in a comment
  int m_match = 0;                // bytes of "script" / "style" matched in a closing tag
  char m_tag[kMaxTagText + 1] = {};
  int32_t m_tagLength = 0;
  uint32_t m_tagLetters = 0;  // the letters of m_tag, or more (HtmlTextBytes.h)
  char m_entity[8] = {};
  int32_t m_entityLength = 0;
};

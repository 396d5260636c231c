// The HTML renderer: text rules, entities, hidden text, recorded items and the results
// the message and the image thumbprints read.
#include "thumbprints/HtmlTextRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/QrvMessage.h"

namespace {

// Copies exactly Length bytes, so zero bytes inside the rendered text survive the comparison.
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

// A new renderer for every call, so no state is shared between cases; the renderer itself is read
// as the rendered QrvString.
std::string Render(const std::string& html, bool visibleOnly = true) {
  HtmlTextRenderer r;
  r.RenderHtml(html.data(), static_cast<int32_t>(html.size()), visibleOnly);
  return Str(r);
}

// Items as "kind:text" joined by '|'; a mailto flag shows as "!".
std::string Items(const std::string& html) {
  // Items are always taken from a visible-only rendering.
  HtmlTextRenderer r;
  r.RenderHtml(html.data(), static_cast<int32_t>(html.size()), true);
  std::string out;
  // A kind with empty text prints as its number alone, for example "12"; a link gives "2:x".
  for (const HtmlItem& item : r.Items()) {
    if (!out.empty()) out += '|';
    out += std::to_string(item.kind);
    if (!item.text.IsEmpty()) out += ":" + Str(item.text);
    if (item.mailto != 0) out += "!";
  }
  return out;
}

// The 63 dashes that <hr> emits on a line of their own.
const std::string kRule(63, '-');

// ---- Text ----------------------------------------------------------------------------------

struct RenderCase {
  const char* name;
  std::string html;
  // Output when hidden text is dropped.
  std::string visible;  // visible-only rendering
  // Output when hidden text is kept.
  std::string full;     // rendering with hidden text kept
};
// Lets gtest print a case by its name instead of dumping its strings.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }  // names in listings

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

// Each case is rendered twice, once dropping hidden text and once keeping it.
TEST_P(RenderTest, RendersVisibleAndFullText) {
  const RenderCase& c = GetParam();
  EXPECT_EQ(Render(c.html, true), c.visible);
  EXPECT_EQ(Render(c.html, false), c.full);
}

// The last argument turns each case's name into the test name, so names must be unique within a
// suite.
INSTANTIATE_TEST_SUITE_P(
    Whitespace, RenderTest,
    ::testing::Values(
        RenderCase{"BlankRunsAndLineBreaks", "a  b\r\n\r\n  c", "a b\nc", "a b\nc"},
        RenderCase{"ParagraphBreaksOnce", "y<p>x</p>", "y\nx", "y\nx"},
        RenderCase{"BreakAfterBrDropped", "x<br>\ny", "x\ny", "x\ny"},
        RenderCase{"LineBreakAfterTagIsSpace", "a<b>\nc", "a c", "a c"},
        RenderCase{"TabKeptOnce", "a\t\tb", "a\tb", "a\tb"},
        RenderCase{"SingleBlanksBetweenWords", "one two\tthree \t four", "one two\tthree four",
                   "one two\tthree four"},
        RenderCase{"BlankBeforeTagOrBreakKept", "a <b>b \nc \r\nd", "a b \nc \nd", "a b \nc \nd"},
        RenderCase{"ControlBytesInsideLongWords",
                   std::string("abcdefghij\x01klmnopqrstu\x1Fv w\0x", 28),
                   std::string("abcdefghij\x01klmnopqrstu\x1Fv w\0x", 28),
                   std::string("abcdefghij\x01klmnopqrstu\x1Fv w\0x", 28)},
        RenderCase{"MarkupRightAfterEightBytes", "abcdefgh&amp;ijklmnop<b>qrstuvwx", "abcdefgh&ijklmnopqrstuvwx",
                   "abcdefgh&ijklmnopqrstuvwx"},
        RenderCase{"LeadingBlanksOfLineDropped", "  a\n   b", "a\nb", "a\nb"},
        RenderCase{"PreKeepsEverything", "<pre>a  b\n\n c</pre>", "a  b\n\n c", "a  b\n\n c"},
        RenderCase{"HighBytesAreText", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC",
                   "caf\xC3\xA9 \xE2\x82\xAC"},
        RenderCase{"HorizontalRule", "Hello<hr>World", "Hello\n" + kRule + "\nWorld",
                   "Hello\n" + kRule + "\nWorld"},
        RenderCase{"ListItems", "<li>one<li>two", "* one\n* two", "* one\n* two"},
        RenderCase{"ListItemAfterText", "x<li>one", "x\n* one", "x\n* one"},
        RenderCase{"ClosingLinkCellFormAddSpace", "a</a>b</td>c</form>d", "a b c d", "a b c d"},
        RenderCase{"UnclosedTagAbandoned", "text<a href=", "text", "text"},
        RenderCase{"UnclosedValueAbandoned", "a<font color=\"white>b</font>c", "a", "a"},
        RenderCase{"NameWithZeroByteIsNoBreak", std::string("a<br\0>b", 7), "ab", "ab"},
        RenderCase{"LoneLessThanStartsATag", "a < b and c > d", "a d", "a d"}),
    [](const auto& info) { return info.param.name; });

// Named entities such as &eacute; become UTF-8, while numbers below 256 give one raw byte (&#233;
// gives \xE9); unknown names like &foo; vanish.
INSTANTIATE_TEST_SUITE_P(
    Entities, RenderTest,
    ::testing::Values(
        RenderCase{"Examples", "&copy;&eacute;&#65;&#8217;&#233;&foo;", "(c)\xC3\xA9" "A'\xE9",
                   "(c)\xC3\xA9" "A'\xE9"},
        RenderCase{"TerminatorConsumed", "&amp<b>", "&b>", "&b>"},
        RenderCase{"EntityKeepsBlankState", "&lt;b&gt;x &amp; y", "<b>x &y", "<b>x &y"},
        RenderCase{"HexAndMarks", "&#x41;&#153;&#160;&#8364;&#8212;&#352;&#8205;&#8220;",
                   "A(tm)$-s\"", "A(tm)$-s\""},
        RenderCase{"UpperHexIsNoNumber", "&#X41;", " ", " "},
        RenderCase{"ZeroIsASpace", "a&#0;b&#;c", "a b c", "a b c"},
        RenderCase{"WideCharacters", "&#12354;&#128512;", "\xE3\x81\x82\xF0\x9F\x98\x80",
                   "\xE3\x81\x82\xF0\x9F\x98\x80"},
        RenderCase{"Latin1Quirks", "&Aelig;&AElig;&XXXXXX;&times;&yuml;&cent;",
                   "\xC3\x86\xC3\x97\xC3\xBF\xC2\xA2", "\xC3\x86\xC3\x97\xC3\xBF\xC2\xA2"},
        RenderCase{"NamesAreCaseSensitive", "&AMP;&Lt;&nbsp;&reg;", " (R)", " (R)"},
        RenderCase{"LongNameEndsAtEighthByte", "&abcdefghij", "ij", "ij"}),
    [](const auto& info) { return info.param.name; });

// Titles, comments, scripts, styles, rowspan cells and floating divisions drop out of both
// renderings, so visible and full agree.
INSTANTIATE_TEST_SUITE_P(
    NeverShown, RenderTest,
    ::testing::Values(
        RenderCase{"Title", "<title>T</title>body", "body", "body"},
        RenderCase{"TitleWithAttributes", "<title lang=en>T</title>body", "body", "body"},
        RenderCase{"Comment", "a<!-- c -->b", "ab", "ab"},
        RenderCase{"CommentWithDashes", "a<!-- x -- y --->b", "ab", "ab"},
        RenderCase{"Script", "<script>var s=\"<b>\";</script>after", "after", "after"},
        RenderCase{"ScriptClosingWithBlanks", "<script type=x>a</ script >b", "b", "b"},
        RenderCase{"Style", "<style>p{color:red}</style>after", "after", "after"},
        RenderCase{"RowSpanCell", "<table><tr><td rowspan=2>hidden</td><td>shown</td></tr></table>",
                   "shown ", "shown "},
        RenderCase{"FloatingDivision", "<div style=\"float:left\">hidden</div>shown", "shown",
                   "shown"}),
    [](const auto& info) { return info.param.name; });

// Text in a colour close to its background, or in a tiny or hidden font, is dropped only from the
// visible rendering.
INSTANTIATE_TEST_SUITE_P(
    HiddenText, RenderTest,
    ::testing::Values(
        RenderCase{"WhiteOnWhite", "<font color=white>unseen</font> text", " text", "unseen text"},
        RenderCase{"SingleQuoteClosedByDouble", "<font color='white\" size=3>x</font>y", "y", "xy"},
        RenderCase{"CloseColour", "<font color=#fefefe>x</font>y", "y", "xy"},
        RenderCase{"RedIsVisible", "<font color=red>x</font>y", "xy", "xy"},
        RenderCase{"BodyBgcolorIgnored", "<body text=white bgcolor=black>hidden", "", "hidden"},
        RenderCase{"BodyStyleBackgroundCounts",
                   "<body text=white style=\"background-color:black\">shown", "shown", "shown"},
        RenderCase{"NestedInheritsColour", "<font color=white><b>x</b></font>y", "y", "xy"},
        RenderCase{"TableBackground",
                   "<table bgcolor=black><tr><td><font color=#000001>x</font></td></tr></table>y",
                   "y", "x y"},  // the table is black on black: even its spaces hide
        RenderCase{"StyleColours",
                   "<div style=\"background-color:#000;color:#000\">x</div>y", " y", "x y"},
        RenderCase{"TinyFont", "<font size=1>tiny</font>big", "big", "tinybig"},
        RenderCase{"RelativeSizeIsNotTiny", "<font size=-1>small</font>", "small", "small"},
        RenderCase{"HiddenSpan", "<span style='display:none'>x</span>y", "y", "xy"},
        RenderCase{"TinyStyle", "<p style='font-size:1px'>x", "", "x"},
        RenderCase{"ElevenPixelsAreReadable", "<p style='font-size:11px'>x", "x", "x"},
        RenderCase{"ZeroSizeStyle", "<span style=\"font-size: 0;\">x</span>y", "y", "xy"}),
    [](const auto& info) { return info.param.name; });

// One letter per division line is collected; with three letters, "Via" is appended after the
// lines.
TEST(HtmlTextRendererTest, DivisionRulePutsCollectedLettersBack) {
  EXPECT_EQ(Render("<div>V<br><div>i<br><div>a<br></div>"), "V\ni\na\n Via  ");
  // Two letters are not a word: nothing is put back.
  EXPECT_EQ(Render("<div>V<br><div>i<br></div>"), "V\ni\n ");
}

// The flag must come out the same from both kinds of rendering.
TEST(HtmlTextRendererTest, HiddenContentFlags) {
  struct Case {
    const char* html;
    bool hidden;
  } cases[] = {
      {"plain <b>text</b>", false},
      {"<font color=red>x</font>", false},
      {"<font color=white>x</font>", true},
      {"a<font color=white> </font>b", true},  // only a blank hidden: the texts still differ
      {"<font color=white> \n </font>", false}, // nothing emitted at all
      {"<font size=1>", true},                   // a tiny font counts even without text
      {"<span style=\"display: none\"></span>", true},
      {"<title><font color=white>x</font></title>", false},
  };
  for (const Case& c : cases) {
    HtmlTextRenderer r;
    r.RenderHtml(c.html, static_cast<int32_t>(strlen(c.html)), true);
    EXPECT_EQ(r.HasHiddenContent(), c.hidden) << c.html;
    // The same renderer is reused, so the second run must reset the flag from the first.
    r.RenderHtml(c.html, static_cast<int32_t>(strlen(c.html)), false);
    EXPECT_EQ(r.HasHiddenContent(), c.hidden) << c.html << " (full)";
  }
}

// The first run leaves a white font and open table elements on the stack.
TEST(HtmlTextRendererTest, SecondRunStartsWithFreshColours) {
  HtmlTextRenderer r;
  const std::string first = "<font color=white><table><tr><td>";
  r.RenderHtml(first.data(), static_cast<int32_t>(first.size()), true);
  EXPECT_GT(r.ColourStackDepth(), 0);
  // If that stack carried over, "shown" would be white and dropped; the expected text proves each
  // run starts with default colours.
  r.RenderHtml("shown", 5, true);
  EXPECT_EQ(Str(r), "shown");
  EXPECT_FALSE(r.HasHiddenContent());
}

// Depth of the colour stack left after the whole input, showing which tags pop which entries.
TEST(HtmlTextRendererTest, ColourStackPops) {
  struct Case {
    const char* html;
    int depth;
  } cases[] = {
      {"<p>a<p>b<p>c", 1},                                  // a paragraph closes the last one
      {"<div><p>a<div><p>b", 4},                            // ... but not a block element
      {"<table><tr><td>a<td>b<tr><td>c", 3},                // rows and cells close their kind
      {"<table><tr><td><table><tr><td>x</table><td>y", 3},  // an inner table shields the cells
      {"<br><br><img src=x>", 3},                           // void elements stay on the stack
      {"<font><b><i></font>", 0},                           // closing pops back to its name
      {"<b></x>", 1},                                       // nothing of that name: no pop
      {"<th>a<th>b", 1},                                    // header cells count as cells
  };
  for (const Case& c : cases) {
    HtmlTextRenderer r;
    r.RenderHtml(c.html, static_cast<int32_t>(strlen(c.html)), true);
    EXPECT_EQ(r.ColourStackDepth(), c.depth) << c.html;
  }
}

// ---- Items ---------------------------------------------------------------------------------

struct ItemCase {
  const char* name;
  std::string html;
  std::string items;
};
void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }  // names in listings

class ItemTest : public ::testing::TestWithParam<ItemCase> {};

// Compares the joined "kind:text" string; kind numbers are checked as they stand.
TEST_P(ItemTest, RecordsItems) { EXPECT_EQ(Items(GetParam().html), GetParam().items); }

// A comment inside a word records items 13 and 12, but not between blanks; a short "<!x>" records
// nothing, while "<!xy>" gives 14 and 12.
INSTANTIATE_TEST_SUITE_P(
    Tricks, ItemTest,
    ::testing::Values(
        ItemCase{"CommentSplitsWord", "He<!-- x -->llo", "13|12"},
        ItemCase{"CommentBetweenWords", "He <!-- x --> llo", ""},
        ItemCase{"Doctype", "<!doctype html>", ""},
        ItemCase{"BogusDeclaration", "<!xy>", "14|12"},
        ItemCase{"ShortDeclarationEndsEarly", "<!x>", ""},
        ItemCase{"TableFontSelect", "<table border=0><font face=x><select name=s><table>", "7|10|11"},
        ItemCase{"HiddenSpan", "<span style=\"display:none\">", "9"},
        ItemCase{"SpanWithoutDisplay", "<span style=\"color:none\">", ""},
        ItemCase{"RowSpans", "<td rowspan=2><td rowspan=1><td rowspan=\"1\"><td rowspan='3'>", "8|8"},
        ItemCase{"FloatingDivision", "<div style=\"float:right\"><div style=\"color:red\">", "8"}),
    [](const auto& info) { return info.param.name; });

// Percent escapes in links are decoded, except %40 which stays as written; tag names and URL
// values are lower-cased.
INSTANTIATE_TEST_SUITE_P(
    Links, ItemTest,
    ::testing::Values(
        ItemCase{"EscapedLink", "<a href='http://x.example/%41'>", "2:http://x.example/A|12|17"},
        ItemCase{"EscapedMailto", "<a href=\"mailto:%61b@c.example\">", "2:mailto:ab@c.example|12|17!"},
        ItemCase{"AtSignStaysEscaped", "<a href=\"mailto:a%40b.example\">", "2:mailto:a%40b.example|12|17!"},
        ItemCase{"DirectlyClosedLink", "<a href=x></A>", ""},
        ItemCase{"LinkWithTarget", "<a href=\"x\" target=_blank>", "2:x|16"},
        // The end of an unquoted value overwrites the blank that introduced the target.
        ItemCase{"TargetAfterUnquotedLink", "<a href=x target=_blank>", "2:x"},
        ItemCase{"Area", "<area href=x>", "2:x|12"},
        ItemCase{"UpperCaseTag", "<A HREF=\"HTTP://X.Example/\">", "2:http://x.example/"},
        ItemCase{"ImageInLink", "<a href=x><img src=y.gif></a>", "2:x|1:y.gif|15:y.gif"},
        ItemCase{"ImageWithoutSourceInLink", "<a href=x><img alt=y></a><img src=z>", "2:x|15|1:z"},
        ItemCase{"StatusLineLink",
                 "<a href=\"/x\" onmouseover=\"window.status='http://evil.example/';"
                 "return true\">x</a>",
                 "2:/x|18:://evil.example/"},
        ItemCase{"FormFramesButton",
                 "<form action=/post><iframe src=f.html><ilayer src=l.html>"
                 "<button onclick=\"location.href=unescape('%68ttp://x')\">",
                 "3:/post|5:f.html|4:l.html|6:http://x|12|17|12"},
        ItemCase{"SpacesDropped", "<img src=\"a b.gif\">", "1:ab.gif"}),
    [](const auto& info) { return info.param.name; });

TEST(HtmlTextRendererTest, LinkTextsAndFeatureList) {
  HtmlTextRenderer r;
  const std::string html =
      "<a href=x><img src=y.gif></a><form action=f><table border=1><td rowspan=2>";
  r.RenderHtml(html.data(), static_cast<int32_t>(html.size()), true);
  // The link texts hold the href, the image source and the form action in document order, three in
  // all, though the image also yields a kind 15 item.
  const QrvStringVector& links = r.LinkTexts();
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(Str(*links.At(0)), "x");
  EXPECT_EQ(Str(*links.At(1)), "y.gif");
  EXPECT_EQ(Str(*links.At(2)), "f");
  // A second call gives the same count, so the list is rebuilt from the items instead of appended
  // to.
  EXPECT_EQ(r.LinkTexts().Count(), 3);  // refilled, not appended
  // Kind 8 has no name.
  EXPECT_EQ(Str(r.FeatureList()), "href\nimg\nimgina\nform\ntable\n");
}

// Each image adds a 4-byte "img\n" line; more than one image adds a tail line with the count
// rounded down to tens.
TEST(HtmlTextRendererTest, FeatureListCountsImagesInTens) {
  struct Case {
    int images;
    const char* tail;
  } cases[] = {{1, "img\n"}, {2, "img\nimg0\n"}, {9, "img\nimg0\n"}, {12, "img\nimg10\n"}};
  for (const Case& c : cases) {
    std::string html;
    for (int i = 0; i < c.images; ++i) html += "<img src=i.gif>";
    HtmlTextRenderer r;
    r.RenderHtml(html.data(), static_cast<int32_t>(html.size()), true);
    const std::string list = Str(r.FeatureList());
    // For 12 images: 12 × 4 + 6 − 4 = 50 bytes of "img\n" lines plus "img10\n", 54 in all; for one
    // image the tail is the only line.
    EXPECT_EQ(list.size(), 4u * c.images + strlen(c.tail) - 4) << c.images;
    EXPECT_EQ(list.substr(list.size() - strlen(c.tail)), c.tail) << c.images;
  }
}

// The 3,000-byte value runs past the cut, so its closing quote is never seen.
TEST(HtmlTextRendererTest, LongTagsAndNamesAreCut) {
  // A tag text is cut at 1,000 bytes; the rest is consumed and the text goes on.
  const std::string longTag = "<img src=\"" + std::string(3000, 'a') + "\">after";
  HtmlTextRenderer r;
  r.RenderHtml(longTag.data(), static_cast<int32_t>(longTag.size()), true);
  EXPECT_EQ(Str(r), "after");
  // The value never found its closing quote inside the cut text: no item.
  EXPECT_TRUE(r.Items().empty());
  const std::string longName = "<" + std::string(400, 'x') + ">after";
  // A 400-byte tag name is consumed entirely and only the following text remains.
  EXPECT_EQ(Render(longName), "after");
  // A recorded text is cut at 999 bytes.
  const std::string longLink = "<a href=" + std::string(990, 'b') + ">";
  // The renderer from above is reused; its items must be those of this run only.
  r.RenderHtml(longLink.data(), static_cast<int32_t>(longLink.size()), true);
  ASSERT_EQ(r.Items().size(), 1u);
  // 990 bytes is under the 999-byte cut, so the whole href is kept.
  EXPECT_EQ(r.Items()[0].text.Length(), 990);
}

// ---- Attribute values ----------------------------------------------------------------------

TEST(FindAttributeValueTest, FindsValues) {
  struct Case {
    const char* tag;
    const char* name;
    // For a found value, the function ends the value in place with a zero byte, which is why the
    // tag is copied into a std::string that can be changed.
    const char* value;  // null when not found
  } cases[] = {
      {"a href=\"x y\">", "href=", "x y"},
      {"a href=x>", "href=", "x"},
      {"a href='q' target=t>", "target=", "t"},
      {"a href x href=y>", "href=", "y"},            // the bare name comes first
      {"a xhref href='v'>", "href=", "v"},
      {"a href=\"abc", "href=", nullptr},            // the quote never closes
      {"href=x>", "href=", nullptr},                 // no byte before the name
      {"a 'href=x'href=\"v\"", "href=", "v"},          // an unended unquoted value, then a quoted one
      {"img src=\"a.gif\" alt='b'>", "alt=", "b"},
      {"a xhref=y>", "href=", nullptr},
      {"a href>", "href=", nullptr},                 // no end inside the text
      {"a href target=x>", "href=", "target=x"},     // retried without '='
      {"a title='href=no' href=yes>", "href=", "no'"},  // a quote before the name counts
  };
  for (const Case& c : cases) {
    std::string tag = c.tag;
    const int32_t at = FindAttributeValue(tag.data(), static_cast<int32_t>(tag.size()), c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(at, -1) << c.tag;
    } else {
      ASSERT_GE(at, 0) << c.tag;
      EXPECT_STREQ(tag.c_str() + at, c.value) << c.tag;
    }
  }
}

// A zero byte ends a quoted value before its closing quote.
TEST(FindAttributeValueTest, ZeroByteEndsQuotedValue) {
  // 23 bytes, so the zero between "x" and "y" stays in the string.
  std::string tag("a href=\"x\0y\" title=\"t\">", 23);
  const int32_t at = FindAttributeValue(tag.data(), static_cast<int32_t>(tag.size()), "href=");
  ASSERT_GE(at, 0);
  EXPECT_STREQ(tag.c_str() + at, "x");
  // After the first value was ended at the zero, the title is still found past it.
  EXPECT_STREQ(tag.c_str() + FindAttributeValue(tag.data(), static_cast<int32_t>(tag.size()), "title="), "t");
}

// Each lookup writes its zero into the same buffer, so later lookups see the values that earlier
// ones ended.
TEST(FindAttributeValueTest, LaterLookupsSeeEarlierEnds) {
  std::string tag = "a onmouseover=\"window.status='http://e.example/';return true\">";
  const auto n = static_cast<int32_t>(tag.size());
  EXPECT_GE(FindAttributeValue(tag.data(), n, "onmouseover="), 0);
  EXPECT_GE(FindAttributeValue(tag.data(), n, "window.status="), 0);
  // Searching "http" finds the text after it, which ends at the quote that the window.status
  // lookup ended.
  const int32_t at = FindAttributeValue(tag.data(), n, "http");
  ASSERT_GE(at, 0);
  EXPECT_STREQ(tag.c_str() + at, "://e.example/");
}

// ---- The message's rendered views ----------------------------------------------------------

std::string HtmlMessage(const std::string& html) {
  // The smallest message with an HTML body in UTF-8: one header line, then a blank line.
  return "Content-Type: text/html; charset=utf-8\r\n\r\n" + html;
}

TEST(HtmlTextRendererTest, MessageReusesFullRenderingWhenNothingIsHidden) {
  const std::string text = HtmlMessage("<p>Hello <b>world</b>");
  QrvMessage m(text.data(), static_cast<int32_t>(text.size()));
  // Index 0 is the visible text and 1 the full text; with nothing hidden both hold the same
  // string.
  EXPECT_EQ(Str(m.getRenderedText(0)), "Hello world");
  EXPECT_EQ(Str(m.getRenderedText(1)), "Hello world");
  ASSERT_NE(m.getHtmlRenderer(), nullptr);
  EXPECT_FALSE(m.getHtmlRenderer()->HasHiddenContent());
}

TEST(HtmlTextRendererTest, MessageRendersBothVariantsWhenTextIsHidden) {
  const std::string text = HtmlMessage("Hello<font color=white> secret</font>");
  QrvMessage m(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(Str(m.getRenderedText(0)), "Hello");
  EXPECT_EQ(Str(m.getRenderedText(1)), "Hello secret");
  // Asked again, index 0 gives the same text without the full text leaking in.
  EXPECT_EQ(Str(m.getRenderedText(0)), "Hello");  // cached
  // A hidden blank alone still keeps the variants apart.
  const std::string blank = HtmlMessage("a<font color=white> </font>b");
  QrvMessage b(blank.data(), static_cast<int32_t>(blank.size()));
  // A hidden blank alone makes "a b" and "ab" differ, so both texts are kept.
  EXPECT_EQ(Str(b.getRenderedText(1)), "a b");
  EXPECT_EQ(Str(b.getRenderedText(0)), "ab");
  // The other order gives the same texts.
  QrvMessage n(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(Str(n.getRenderedText(1)), "Hello secret");
  EXPECT_EQ(Str(n.getRenderedText(0)), "Hello");
}

}  // namespace

// HTML-in-RTF encapsulation; see HtmlRtfEncapsulation.h.
#include "capture/HtmlRtfEncapsulation.h"

#include <cctype>

#include "platform/MessageCodePages.h"

namespace {

constexpr size_t kEscapeWidth = 8;  // rtfToHtml consumes eight bytes for every \uN escape

const char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl\r\n"
    "{\\f0\\fswiss\\fcharset0 Arial;}\r\n"
    "{\\f1\\fmodern Courier New;}\r\n"
    "{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "\\uc1\\pard\\plain\\deftab360 \\f0\\fs20 {\\*\\htmltag0 }";

void Escape(uint32_t unit, std::string* out) {
  std::string escape = "\\u" + std::to_string(unit) + "?";
  while (escape.size() < kEscapeWidth) escape += escape.size() % 2 ? "\n" : "\r";
  *out += escape;
}

// One UTF-16 text run (a tag's markup or the text between tags).
void AppendRun(const std::u16string& text, std::string* out) {
  for (char16_t c : text) {
    if (c == u'\n') {
      *out += "\\par\r\n";
    } else if (c == u'\r' || c == 0) {
      continue;
    } else if (c == u'{' || c == u'}') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c == u'\t' || (c >= 0x20 && c < 0x7F && c != u'\\')) {
      *out += static_cast<char>(c);
    } else {
      // Everything not handled above ends up here: the backslash, DEL, control characters other
      // than tab, and all non-ASCII units.
      Escape(c, out);
    }
  }
}

// RTF readers see a paragraph end where the HTML breaks a line (<br>, <p>, </p>).
bool BreaksLine(const std::u16string& tag) {
  std::string name;
  // Takes at most four characters of the tag name, lowercased. A leading '/' is kept, so "</P>"
  // gives "/p". A '/' after the name ends it, so "<br/>" gives "br". A longer name such as
  // "<param" gives "para" and does not match. A non-ASCII character becomes '?'.
  for (size_t i = 1; i < tag.size() && name.size() < 4; ++i) {
    char16_t c = tag[i];
    if (c == u'>' || c == u' ' || c == u'\t' || c == u'\n' || (c == u'/' && !name.empty())) break;
    name += static_cast<char>(c < 0x80 ? std::tolower(static_cast<int>(c)) : '?');
  }
  return name == "br" || name == "p" || name == "/p";
}

}  // namespace

std::string EncapsulateHtmlInRtf(const std::string& html) {
  std::u16string text = MessageCodePages::Utf8ToUtf16(html);
  std::string rtf = kHeader;
  rtf.reserve(rtf.size() + html.size() * 2);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(u'<', pos);
    // With no more '<', the rest of the text is the last run.
    if (open == std::u16string::npos) open = text.size();
    AppendRun(text.substr(pos, open - pos), &rtf);
    if (open >= text.size()) break;
    size_t close = text.find(u'>', open);
    // A tag with no closing '>' takes all the text left.
    close = close == std::u16string::npos ? text.size() : close + 1;
    std::u16string tag = text.substr(open, close - open);
    rtf += "{\\*\\htmltag0 ";
    AppendRun(tag, &rtf);
    rtf += "}";
    // The extra \par is bracketed by \htmlrtf and \htmlrtf0, so only RTF readers see it and the
    // HTML gets no added text.
    if (BreaksLine(tag)) rtf += "\\htmlrtf \\par\r\n\\htmlrtf0 ";
    pos = close;
  }
  // Closes the group opened by "{\rtf1" in the header.
  rtf += "}\r\n";
  return rtf;
}

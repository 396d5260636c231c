// The XML reader gives the same events and refuses the same documents in every build.
#include "model/QrvXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Events as text: "<name a=v b=w>", "</name>", text pieces joined into one "[...]".
class Recorder : public QrvXmlHandler {
 public:
  // Collects every event as text; a start or end first flushes pending text through CloseText, so
  // neighbouring text callbacks end up inside one bracket.
  std::string events;
  // With the default -1 this never matches, because m_starts starts at 0 and only grows, so the
  // reader is never stopped.
  int stopAtStart = -1;  // the start event (0-based) at which the reader is stopped
  // Must be set before feeding whenever stopAtStart is used, since OnXmlStart dereferences it on a
  // match.
  QrvXmlReader* reader = nullptr;

  void OnXmlStart(const char* name, const char** attributes) override {
    CloseText();
    events += std::string("<") + name;
    // The attributes come as a null-terminated array of name/value pairs, walked two at a time in
    // document order; "b=2 a=1" in the cases shows that order is kept.
    for (const char** a = attributes; a[0] != nullptr; a += 2)
      events += std::string(" ") + a[0] + "=" + a[1];
    events += ">";
    // The post-increment compares the count before this start: with stopAtStart 1 the second start
    // is recorded first and then stops the reader.
    if (m_starts++ == stopAtStart) reader->Stop();
  }
  void OnXmlEnd(const char* name) override {
    CloseText();
    events += std::string("</") + name + ">";
  }
  // Text may arrive in several calls, across Feed pieces or around references and comments, so it
  // is gathered here and written only by CloseText.
  void OnXmlText(const char* text, int32_t length) override { m_text.append(text, length); }
  void CloseText() {
    // Empty gathered text writes nothing, so no "[]" ever appears.
    if (!m_text.empty()) events += "[" + m_text + "]";
    m_text.clear();
  }

 private:
  std::string m_text;
  int m_starts = 0;
};

// The events of a whole document, or "refused" when it is malformed.
std::string Read(const std::string& doc, const char* encoding = nullptr, size_t piece = 0) {
  Recorder recorder;
  QrvXmlReader reader(&recorder, encoding);
  recorder.reader = &reader;
  bool ok = true;
  // A piece of 0 means one Feed for the whole document: with a 4-byte document the piece becomes
  // 5, the loop runs once and feeds min(5, 4) = 4 bytes.
  if (piece == 0) piece = doc.size() + 1;
  for (size_t at = 0; ok && at < doc.size(); at += piece)
    ok = reader.Feed(doc.data() + at, static_cast<int32_t>(std::min(piece, doc.size() - at)), false);
  // The final call with no data and the last flag set runs only if every earlier piece was
  // accepted.
  ok = ok && reader.Feed(nullptr, 0, true);
  // Flushes text that no later start or end event has flushed.
  recorder.CloseText();
  // Feed's result and Failed() must agree, whichever way the document goes.
  EXPECT_EQ(ok, !reader.Failed()) << doc;
  return ok ? recorder.events : "refused";
}

TEST(QrvXmlReader, EventsOfWellFormedDocuments) {
  // The cases show that comments and processing instructions are dropped and the text around them
  // joined, CDATA kept verbatim, references turned into UTF-8, attribute tabs and newlines turned
  // into blanks, CR LF and lone CR turned into LF, a BOM skipped, Latin-1 and UTF-16LE input
  // delivered as UTF-8, and prefixed names kept as written.
  struct { std::string doc; const char* events; } cases[] = {
      {"<r/>", "<r></r>"},
      {"<r b=\"2\" a='1'><e/>t<f x=\"&lt;&amp;\">u</f></r>",
       "<r b=2 a=1><e></e>[t]<f x=<&>[u]</f></r>"},
      {"<?xml version=\"1.0\"?>\n<!-- c --><r><?pi x?>a<!--x-->b<![CDATA[<c>&amp;]]></r>\n",
       "<r>[ab<c>&amp;]</r>"},
      {"<r>&#233;&#xE9;&#x1F600;&#128512;&apos;&quot;&gt;</r>",
       "<r>[\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80'\">]</r>"},
      {"<r a=\"\xF0\x9F\x98\x80\">\xF0\x9F\x98\x80</r>", "<r a=\xF0\x9F\x98\x80>[\xF0\x9F\x98\x80]</r>"},
      {"<r a=\"x\ty\nz\">1\r\n2\r3</r>", "<r a=x y z>[1\n2\n3]</r>"},
      {"<r a=\"\xC3\xA9\">caf\xC3\xA9 \xE6\x97\xA5</r>", "<r a=\xC3\xA9>[caf\xC3\xA9 \xE6\x97\xA5]</r>"},
      {"\xEF\xBB\xBF<r>x</r>", "<r>[x]</r>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">\xE9</r>",
       "<r a=\xC3\xA9>[\xC3\xA9]</r>"},
      {std::string("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18), "<r>[\xC3\xA9]</r>"},
      {"<p:r xmlns:p=\"urn:x\" p:a=\"1\">  </p:r>", "<p:r xmlns:p=urn:x p:a=1>[  ]</p:r>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.doc), c.events) << c.doc;
}

TEST(QrvXmlReader, MalformedDocumentsAreRefused) {
  const std::string cases[] = {
      "",
      "  \n",
      "no xml at all",
      "<r>",
      "<r><a>1</a>",
      "<r><a>1</b></r>",
      "<r/><r/>",
      "<r/>junk",
      "<r><a x=1/></r>",
      "<r a='1' a='2'/>",
      "<r>&unknown;</r>",
      "<r>&#1;</r>",
      "<r>\x01</r>",
      "<r>\xC3</r>",
      "<r>]]></r>",
      "<?xml version=\"1.0\" encoding=\"x-unknown\"?><r/>",
      "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>",
  };
  for (const std::string& doc : cases) EXPECT_EQ(Read(doc), "refused") << doc;
}

TEST(QrvXmlReader, PiecesAndForcedEncoding) {
  std::string doc = "<list>";
  // Each element holds a two-byte UTF-8 character, so pieces of 1 and 7 bytes split tags,
  // attribute values and multibyte sequences.
  for (int i = 0; i < 3000; ++i) doc += "<i n=\"" + std::to_string(i) + "\">v\xC3\xA9</i>";
  doc += "</list>";
  const std::string whole = Read(doc);
  ASSERT_NE(whole, "refused");
  for (size_t piece : {1u, 7u, 8192u}) EXPECT_EQ(Read(doc, nullptr, piece), whole) << piece;
  // A given encoding rules whatever the document says of itself.
  EXPECT_EQ(Read("<a>\xE9</a>", "ISO-8859-1"), "<a>[\xC3\xA9]</a>");
  // The declared UTF-8 is overruled, so the lone 0xE9 is read as Latin-1 and not refused as a
  // broken sequence.
  EXPECT_EQ(Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>", "ISO-8859-1"),
            "<a>[\xC3\xA9]</a>");
}

TEST(QrvXmlReader, StopAndReset) {
  Recorder recorder;
  QrvXmlReader reader(&recorder);
  recorder.reader = &reader;
  recorder.stopAtStart = 1;
  const std::string doc = "<r><a/><b/></r>";
  // After Stop, Feed returns false even though the document itself is well formed.
  EXPECT_FALSE(reader.Feed(doc.data(), static_cast<int32_t>(doc.size()), true));
  EXPECT_TRUE(reader.Stopped());
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(recorder.events, "<r><a></a>");  // an empty element's end comes with its start
  // Reset makes the same reader and handler usable again for a new document.
  ASSERT_TRUE(reader.Reset());
  recorder.events.clear();
  EXPECT_TRUE(reader.Feed("<z/>", 4, true));
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(recorder.events, "<z></z>");
}

}  // namespace

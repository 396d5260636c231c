// The parsed message: header splitting, header table, content types, bodies and the views.
#include "model/QrvMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QrvMimeMultipart.h"

namespace {

std::unique_ptr<QrvMessage> Parse(const std::string& text) {
  return std::make_unique<QrvMessage>(text.data(), static_cast<int32_t>(text.size()));
}

std::string Str(const QrvString* s) { return s == nullptr ? "<null>" : std::string(s->CStr(), s->Length()); }
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

std::string Values(const QrvMimeBodyPart& part) {
  std::string out;
  for (int32_t i = 0; i < part.getHeaderCount(); ++i)
    out += Str(part.getHeaderName(i)) + "=" + Str(part.getHeaderValue(i)) + "|";
  return out;
}

// ---- Header splitting ---------------------------------------------------------------------

struct SplitCase {
  const char* name;
  std::string text;
  std::string fields;  // name=value| per field
  std::string body;
};
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }  // names in listings

class HeaderSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(HeaderSplitTest, SplitsFieldsAndBody) {
  const SplitCase& c = GetParam();
  auto m = Parse(c.text);
  EXPECT_EQ(Values(*m), c.fields);
  EXPECT_EQ(Str(m->getBody()), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderSplitTest,
    ::testing::Values(
        SplitCase{"CrLf", "A: 1\r\nB: 2\r\n\r\nbody\r\n", "A=1|B=2|", "body\r\n"},
        SplitCase{"Lf", "A: 1\nB: 2\n\nbody", "A=1|B=2|", "body"},
        SplitCase{"LoneCr", "A: 1\rB: 2\r\rbody", "A=1|B=2|", "body"},
        SplitCase{"CrLfLf", "A: 1\r\n\nbody", "A=1|", "body"},
        SplitCase{"Folded", "A: 1\r\n  2\r\n\tthree\r\nB: x\r\n\r\n", "A=1\r\n  2\r\n\tthree|B=x|", ""},
        SplitCase{"FirstLineNoColon", "hello world\nA: 1\n\nx", "", "hello world\nA: 1\n\nx"},
        SplitCase{"LaterLineNoColon", "A: 1\nnot a field\nB: 2\n", "A=1|", "not a field\nB: 2\n"},
        SplitCase{"EmptyFirstLine", "\r\nA: 1\r\n", "", "A: 1\r\n"},
        SplitCase{"UnfinishedField", "A: 1\nB: two", "A=1|B=two|", ""},
        SplitCase{"UnfinishedName", "A: 1\nBxyz", "A=1|", "Bxyz"},
        SplitCase{"EndsAfterBreak", "A: 1\n", "A=1|", ""},
        SplitCase{"NameNotTrimmed", "A : 1\n\n", "A =1|", ""},
        SplitCase{"ValueTrimmed", "A:   \t 1  \n\n", "A=1|", ""},
        SplitCase{"Empty", "", "", ""},
        // A lone CR inside a quoted display name does not end an address field.
        SplitCase{"QuotedNameCr", "From: \"Foo\rBar\" <a@b.c>\rTo: x\r\r", "From=\"Foo\rBar\" <a@b.c>|To=x|", ""},
        SplitCase{"UnquotedCrEndsField", "Subject: \"Foo\rBar: 1\r\r", "Subject=\"Foo|Bar=1|", ""},
        // Quotes are counted over the whole field, folded lines included.
        SplitCase{"QuotesCountAcrossFolds", "To: \"A\r\n B\rC\" <x@y>\r\nS: 1\r\n\r\n",
                  "To=\"A\r\n B\rC\" <x@y>|S=1|", ""},
        SplitCase{"ThreeQuotesCrEnds", "Cc: \"a\" \"b\rX: 1\r\r", "Cc=\"a\" \"b|X=1|", ""},
        SplitCase{"NameCutByCr", "A: 1\nB\rC: 2\n\n", "A=1|", "B\rC: 2\n\n"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// "CR CR LF" line ends: the header block goes on when a known field follows soon enough.
TEST(HeaderSplit, CrCrLookAhead) {
  const std::string pad(60, 'x');
  auto m = Parse("Subject: hi\r\r\nFrom: a@b.c\r\r\nX-Pad: " + pad + "\r\r\n\r\r\nbody");
  EXPECT_EQ(Str(m->getHeader("subject")), "hi");
  EXPECT_EQ(Str(m->getHeader("from")), "a@b.c");
  // No known name in the 49 bytes after the first CR: the header block ends there.
  auto n = Parse("Subject: hi\r\r\nX-Other: " + pad + "\r\nbody");
  EXPECT_EQ(Values(*n), "Subject=hi|");
  EXPECT_EQ(Str(n->getBody()), "X-Other: " + pad + "\r\nbody");  // after the empty "CR LF"
  // Fewer than 52 bytes after the first CR: the header block ends too.
  auto s = Parse("Subject: hi\r\r\nFrom: a@b.c\r\r\n");
  EXPECT_EQ(Values(*s), "Subject=hi|");
}

// ---- Header table ---------------------------------------------------------------------------

TEST(HeaderTable, LastFieldWinsAndAllAreListed) {
  auto m = Parse("Subject: one\nsubject: two\nX: y\n\n");
  EXPECT_EQ(Str(m->getHeader("SUBJECT")), "two");
  std::unique_ptr<QrvStringVector> all(m->getHeaders("Subject"));
  ASSERT_EQ(all->Count(), 2);
  EXPECT_EQ(Str(all->At(0)), "one");
  EXPECT_EQ(Str(all->At(1)), "two");
  std::unique_ptr<QrvStringVector> none(m->getHeaders("nothing"));
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(m->getHeader("nothing"), nullptr);
  std::unique_ptr<QrvHeaderVector> pairs(m->getHeaderPairsExcept("subject"));
  ASSERT_EQ(pairs->Count(), 1);
  EXPECT_EQ(Str(pairs->At(0)->name), "X");
  std::unique_ptr<QrvStringVector> lines(m->getHeaderLines("subject"));
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(Str(lines->At(1)), "subject: two");
}

TEST(HeaderTable, ContentTypeMustNameAMediaType) {
  auto m = Parse("Content-Type: text/html\nContent-Type: garbage\n\n");
  EXPECT_EQ(Str(m->getHeader("content-type")), "text/html");
  EXPECT_TRUE(m->isContentType("text/html"));
}

// The Content-Type field is picked while the lines are stored: the last one naming a media
// type, in any case, however many fields come before or after it (past the first block of
// fields too), and the header table then changes as before.
TEST(HeaderTable, ParsedContentTypeIsTheLastNamingAMediaType) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  struct Case {
    std::string header;
    const char* type;
  } cases[] = {
      {"Content-Type: garbage\nContent-Type: image/png\nX: 1\n", "image/png"},
      {"Content-Type: image/png\nCONTENT-TYPE: Text/HTML\ncontent-type: none\n", "Text/HTML"},
      {"X-Content-Type: text/html\nContent-Typ: text/html\n", "<null>"},
      {many + "Content-Type: audio/basic\n" + many, "audio/basic"},
      {"Content-Type: image/gif\n" + many + many + "Content-Type: none\n", "image/gif"},
  };
  for (const Case& c : cases) {
    auto m = Parse(c.header + "\nbody");
    EXPECT_EQ(Str(m->getContentType()), c.type) << c.header.substr(0, 60);
    m->removeHeader("x-5");
    m->addHeader("Content-Type", "video/mp4");
    EXPECT_EQ(Str(m->getContentType()), "video/mp4");
  }
}

TEST(HeaderTable, BuilderOperations) {
  QrvMessage m;
  m.addHeader("X-A", "1");
  m.addHeader("x-a", "2");
  m.setHeader("X-a", "3");  // the first field keeps its name, the value is replaced
  QrvString out;
  m.writeHeaders(out);
  EXPECT_EQ(Str(out), "X-A: 3\r\nx-a: 2\r\n");
  m.replaceHeader("X-A", "4");
  out.Clear();
  m.writeHeaders(out);
  EXPECT_EQ(Str(out), "X-A: 4\r\n");
  m.addHeader("Keep", "k");
  QrvStringVector exclude;
  exclude.PushCopy("x-a");
  out.Clear();
  m.writeHeaders(out, &exclude);
  EXPECT_EQ(Str(out), "Keep: k\r\n");
  m.removeHeader("keep");
  EXPECT_EQ(m.getHeader("keep"), nullptr);
  // setHeader on a parsed line keeps the name as written and the colon.
  auto p = Parse("SUBJECT:old\n\n");
  p->setHeader("subject", "new");
  EXPECT_EQ(Str(p->getHeaderLine(0)), "SUBJECT: new");
}

// ---- Content types ----------------------------------------------------------------------

TEST(ContentType, PatternsAndDefaults) {
  auto none = Parse("Subject: x\n\nbody");
  EXPECT_EQ(none->getContentType(), nullptr);
  EXPECT_TRUE(none->isContentType("text/plain"));
  EXPECT_TRUE(none->isContentType("TEXT/*"));
  EXPECT_EQ(none->findPart("text/plain"), none.get());

  auto enriched = Parse("Content-Type: text/enriched; charset=utf-8\n\nbody");
  EXPECT_EQ(Str(enriched->getContentType()), "text/plain; charset=utf-8");
  EXPECT_EQ(Str(enriched->getHeaderLine(0)), "Content-Type: text/enriched; charset=utf-8");
  EXPECT_TRUE(enriched->isContentType("text/plain"));
  // Without a parameter the value is left as it is.
  auto bare = Parse("Content-Type: text/enriched\n\nbody");
  EXPECT_FALSE(bare->isContentType("text/plain"));

  auto html = Parse("Content-Type: text/html; charset=x\nContent-Disposition: attachment; filename=a.html\n\n<p>");
  EXPECT_TRUE(html->isContentType("text/html"));
  EXPECT_FALSE(html->isBodyOfType("text/html"));
  EXPECT_EQ(html->findPart("text/html"), nullptr);
}

// Only a line beginning "Content-Type: " (any case, one blank after the colon) has a text
// type other than text/html read as text/plain.
TEST(ContentType, TextTypesReadAsPlainOnlyUnderTheExactFieldStart) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"CONTENT-TYPE: Text/Enriched;a=b", "text/plain;a=b"},
      {"content-type: text/x-any ; a", "text/plain; a"},
      {"Content-Type: text/HTML; a", "text/HTML; a"},
      {"Content-Type:text/enriched; a", "text/enriched; a"},     // no blank after the colon
      {"Content-Type:  text/enriched; a", "text/plain; a"},
      {"Content-Type\t: text/enriched; a", "text/enriched; a"},  // the name is not the field's
      {"Content-Types: text/enriched; a", "text/enriched; a"},
      {"Content-Type: text/enriched \t\r\n", "text/enriched"},
      {"Content-Type: \r\n text/enriched; a", "text/plain; a"},  // folded after the blank
  };
  for (const Case& c : cases) {
    auto m = Parse(std::string(c.line) + "\n\nbody");
    EXPECT_EQ(Str(m->getHeaderValue(0)), c.value) << c.line;
  }
}

// The content type follows every change of the header table, whenever it was read before.
TEST(ContentType, FollowsChangesOfTheTable) {
  auto m = Parse("Content-Type: text/html\nX: 1\n\n<p>");
  EXPECT_TRUE(m->isContentType("text/html"));
  m->setHeader("content-type", "garbage");  // no longer names a media type
  EXPECT_EQ(m->getContentType(), nullptr);
  EXPECT_TRUE(m->isContentType("text/plain"));
  m->addHeader("Content-Type", "image/png");
  EXPECT_EQ(Str(m->getContentType()), "image/png");
  m->setHeader("Content-Type", "text/html");  // the first field changes: the last wins
  EXPECT_EQ(Str(m->getContentType()), "image/png");
  m->removeHeader("CONTENT-TYPE");
  EXPECT_EQ(m->getContentType(), nullptr);
  m->replaceHeader("Content-Type", "application/pdf");
  EXPECT_TRUE(m->isContentType("application/*"));
  m->setBody("audio/basic", "x", 1, QrvMimeBodyPart::kBodyAsIs);
  EXPECT_EQ(Str(m->getContentType()), "audio/basic");
}

// ---- Bodies -------------------------------------------------------------------------------

TEST(Body, QuotedPrintableDecoding) {
  auto m = Parse("Content-Transfer-Encoding: Quoted-Printable\n\na=3Db=\r\nc=");
  EXPECT_EQ(Str(m->getDecodedBody()), "a=bc=");
  struct { const char* in; const char* out; } cases[] = {
      {"=4", ""}, {"=4x", "@"}, {"=\nx", "x"}, {"=\n\rx", "x"}, {"=\rx", "x"},
      {"=zz", "=zz"}, {"=", "="}, {"a=e9", "a\xe9"},
  };
  for (const auto& c : cases) {
    auto p = Parse(std::string("Content-Transfer-Encoding: quoted-printable\n\n") + c.in);
    EXPECT_EQ(Str(p->getDecodedBody()), c.out) << c.in;
  }
}

TEST(Body, Base64AndUnknownEncodings) {
  auto b = Parse("Content-Transfer-Encoding: BASE64\n\nQUJD\r\nREVG\r\n");
  EXPECT_EQ(Str(b->getDecodedBody()), "ABCDEF");
  auto u = Parse("Content-Transfer-Encoding: x-uuencode\n\nraw");
  EXPECT_EQ(Str(u->getDecodedBody()), "raw");
}

TEST(Body, SetBodyChoosesTheEncoding) {
  struct {
    const char* type;
    std::string bytes;
    const char* encoding;  // null: no field
  } cases[] = {
      {"text/plain", "plain ascii\r\n", nullptr},
      {"text/plain", "tab\there", "quoted-printable"},
      {"text/plain", "caf\xc3\xa9", "quoted-printable"},
      {"text/plain", std::string(1000, 'a'), "quoted-printable"},
      {"text/plain", std::string(999, 'a') + "\r\n" + std::string(999, 'b'), nullptr},
      {"image/png", "\x89PNG", "base64"},
      {nullptr, "\x01", "base64"},
  };
  for (const auto& c : cases) {
    QrvMimeBodyPart part;
    part.setBody(c.type, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), QrvMimeBodyPart::kBodyAuto);
    EXPECT_EQ(Str(part.getTransferEncoding()), c.encoding ? c.encoding : "<null>") << c.bytes.substr(0, 20);
    EXPECT_EQ(Str(part.getDecodedBody()), c.bytes);
    EXPECT_EQ(Str(part.getHeader("mime-version")), "1.0");
  }
  QrvMimeBodyPart part;
  part.setBody(nullptr, "x", 1, QrvMimeBodyPart::kBodyAsIs);
  EXPECT_EQ(Str(part.getHeader("content-type")), "application/binary");
}

// ---- Charsets ------------------------------------------------------------------------------

TEST(Charset, DeclaredAndChosen) {
  auto m = Parse("Content-Type: text/plain; charset=\"UTF-8\"; format=flowed\n\nhi");
  EXPECT_EQ(Str(m->getDeclaredCharset()), "utf-8");
  EXPECT_EQ(Str(m->getCharset()), "utf-8");
  EXPECT_FALSE(m->charsetWasOverridden());
  auto none = Parse("Subject: x\n\nhi");
  EXPECT_TRUE(none->hasNoDeclaredCharset());
  EXPECT_EQ(Str(none->getCharset()), "");
}

// GB18030 text labelled iso-8859-1: the big5 reading scores nothing, the gb18030 one does.
TEST(Charset, GuessesGb18030UnderAVagueLabel) {
  // "我们是中国人，我们在这里说话。" in GB18030, repeated.
  const std::string gb = "\xce\xd2\xc3\xc7\xca\xc7\xd6\xd0\xb9\xfa\xc8\xcb\xa3\xac\xce\xd2\xc3\xc7"
                         "\xd4\xda\xd5\xe2\xc0\xef\xcb\xb5\xbb\xb0\xa1\xa3";
  std::string body;
  for (int i = 0; i < 10; ++i) body += gb;
  auto m = Parse("Content-Type: text/plain; charset=iso-8859-1\n\n" + body);
  EXPECT_EQ(Str(m->getDeclaredCharset()), "iso-8859-1");
  EXPECT_EQ(Str(m->getGuessedCharset()), "gb18030");
  EXPECT_EQ(Str(m->getCharset()), "gb18030");
  EXPECT_TRUE(m->charsetWasOverridden());
  EXPECT_EQ(Str(m->getPlainText()).substr(0, 6), "\xe6\x88\x91\xe4\xbb\xac");  // 我们
  // A specific label is kept whatever the guess.
  auto k = Parse("Content-Type: text/plain; charset=koi8-r\n\n" + body);
  EXPECT_EQ(Str(k->getCharset()), "koi8-r");
  // Mostly ASCII: no guess.
  auto a = Parse("Content-Type: text/plain\n\n" + std::string(500, 'a') + gb);
  EXPECT_EQ(Str(a->getGuessedCharset()), "");
}

}  // namespace

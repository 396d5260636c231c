// Multipart splitting, serialisation and building.
#include "model/QrvMimeMultipart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QrvMessage.h"

namespace {

std::string Str(const QrvString* s) { return s == nullptr ? "<null>" : std::string(s->CStr(), s->Length()); }
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

std::unique_ptr<QrvMessage> Parse(const std::string& text) {
  return std::make_unique<QrvMessage>(text.data(), static_cast<int32_t>(text.size()));
}

// The raw bodies of the parts, joined by '|'.
std::string Bodies(QrvMimeMultipart* mp) {
  std::string out;
  for (int32_t i = 0; i < mp->getPartCount(); ++i) {
    if (i > 0) out += "|";
    out += Str(mp->getPart(i)->getBody());
  }
  return out;
}

const std::string kHead = "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";

struct SplitCase {
  const char* name;
  std::string body;
  std::string parts;     // raw bodies of the parts
  std::string preamble;
};
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }  // names in listings

class MultipartSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MultipartSplitTest, Splits) {
  const SplitCase& c = GetParam();
  auto m = Parse(kHead + c.body);
  QrvMimeMultipart* mp = m->getMultipart();
  ASSERT_NE(mp, nullptr);
  EXPECT_EQ(m->getBody(), nullptr);
  EXPECT_EQ(Bodies(mp), c.parts);
  EXPECT_EQ(Str(mp->getPreamble()), c.preamble);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultipartSplitTest,
    ::testing::Values(
        // With CR LF line ends each part's text ends with the CR before the delimiter.
        SplitCase{"CrLf", "pre\r\n--b\r\n\r\nA\r\n--b\r\n\r\nB\r\n--b--\r\nafter\r\n", "A\r|B\r", "pre\r"},
        SplitCase{"Lf", "--b\n\nA\n--b\n\nB\n--b--\n", "A\n|B\n", ""},
        SplitCase{"NoDelimiter", "just text\r\n", "just text\r\n", ""},
        SplitCase{"NoClosing", "--b\n\nA\n--b\n\nB", "A\n|B", ""},
        SplitCase{"EndsAfterDelimiter", "--b\n\nA\n--b\n", "A\n|", ""},
        SplitCase{"PrefixIsNoDelimiter", "--b\n\nA\n--bx\n--b2\n--b--\n", "A\n--bx\n--b2\n", ""},
        SplitCase{"NotAtLineStart", "--b\n\nA --b\n--b--\n", "A --b\n", ""},
        // A delimiter line right after another one is part of the next part's text.
        SplitCase{"Consecutive", "--b\n--b\n\nA\n--b--\n", "--b\n\nA\n", ""},
        SplitCase{"LfCrBreak", "--b\n\r\nA\n--b--", "A\n", ""},
        SplitCase{"DelimiterAtEnd", "--b\n\nA\n--b", "A\n--b", ""},
        // Bare CRs end lines too, alone or mixed with LFs in one text.
        SplitCase{"BareCr", "pre\r--b\r\rA\rmore\r--b\r\rB\r--b--\r", "A\rmore\r|B\r", "pre\r"},
        SplitCase{"MixedBreaks", "x\n--b\r\n\nA\ry\n--b\n\nB\r\n--b--", "A\ry\n|B\r", "x\n"},
        // Dashes that begin no delimiter: runs of them, one more than a delimiter has, a
        // delimiter inside a line of dashes, and a dash right after the delimiter line.
        SplitCase{"Dashes", "-\n---\n--b\n-\nA-----b\n---b\n--b\n---\n--b--\n-",
                  "-\nA-----b\n---b\n|---\n", "-\n---\n"},
        SplitCase{"DashAfterDelimiter", "--b\n-x\n--b--", "-x\n", ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(Multipart, PartsAreEntities) {
  auto m = Parse(kHead +
                 "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
                 "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\nPGI+\r\n"
                 "--b--\r\n");
  QrvMimeMultipart* mp = m->getMultipart();
  ASSERT_EQ(mp->getPartCount(), 2);
  EXPECT_TRUE(mp->getPart(0)->isContentType("text/plain"));
  EXPECT_EQ(mp->findPartOfType("text/html"), mp->getPart(1));
  EXPECT_EQ(mp->findPartOfType("text/plain", 1), nullptr);
  EXPECT_EQ(Str(mp->getPart(1)->getDecodedBody()), "<b>");
  EXPECT_EQ(m->getDecodedBody(), nullptr);
  EXPECT_EQ(m->findPart("text/html"), mp->getPart(1));
  EXPECT_TRUE(m->isContentType("multipart/*"));
}

TEST(Multipart, EmptyBoundaryUsesBareDashes) {
  auto m = Parse("Content-Type: multipart/mixed\n\n--\n\nA\n----\n");
  EXPECT_EQ(Bodies(m->getMultipart()), "A\n");
}

TEST(Multipart, NestedMultiparts) {
  auto m = Parse(
      "Content-Type: multipart/mixed; boundary=outer\n\n"
      "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
      "--inner\nContent-Type: text/plain\n\nplain\n--inner\nContent-Type: text/html\n\n<p>html\n--inner--\n"
      "--outer\nContent-Type: application/pdf\n\n%PDF\n--outer--\n");
  QrvMimeMultipart* outer = m->getMultipart();
  ASSERT_EQ(outer->getPartCount(), 2);
  QrvMimeMultipart* inner = outer->getPart(0)->getMultipart();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Bodies(inner), "plain\n|<p>html\n");
  EXPECT_EQ(Str(m->getPlainText()), "plain\n");
  EXPECT_EQ(Str(m->getHtmlText()), "<p>html\n");
}

// Nesting past the depth limit leaves the innermost multipart as a leaf: no recursion
// without bound, and the text is still there.
TEST(Multipart, DeepNestingIsBounded) {
  std::string text;
  const int depth = QrvMimeBodyPart::kMaxMultipartDepth + 10;
  for (int i = 0; i < depth; ++i)
    text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  text += "\ncore\n";
  auto m = Parse(text);
  QrvMimeBodyPart* part = m.get();
  int levels = 0;
  while (part->getMultipart() != nullptr && part->getMultipart()->getPartCount() > 0) {
    part = part->getMultipart()->getPart(0);
    ++levels;
  }
  EXPECT_EQ(levels, QrvMimeBodyPart::kMaxMultipartDepth);
  EXPECT_NE(Str(part->getBody()).find("core"), std::string::npos);
}

// The limits against hostile shapes: at most 10,000 parts per multipart (the rest of the
// text is the last part) and no search for a boundary longer than 1,000 bytes.
TEST(Multipart, HostileShapesAreBounded) {
  std::string text = kHead;
  for (int i = 0; i < 10050; ++i) text += "--b\n\nx\n";
  text += "--b--\n";
  auto m = Parse(text);
  QrvMimeMultipart* mp = m->getMultipart();
  ASSERT_EQ(mp->getPartCount(), 10000);
  const std::string last = Str(mp->getPart(9999)->getBody());
  EXPECT_EQ(last.substr(0, 4), "x\n--");
  EXPECT_NE(last.find("--b--"), std::string::npos);

  const std::string boundary(1001, 'q');
  auto longer = Parse("Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary +
                      "\n\nA\n--" + boundary + "--\n");
  EXPECT_EQ(longer->getMultipart()->getPartCount(), 1);
  const std::string fits(1000, 'q');
  auto ok = Parse("Content-Type: multipart/mixed; boundary=" + fits + "\n\n--" + fits + "\n\nA\n--" + fits + "--\n");
  EXPECT_EQ(Bodies(ok->getMultipart()), "A\n");
}

TEST(Multipart, UnmodifiedSerialisesAsRead) {
  const std::string body = "pre\r\n--b\r\n\r\nA\r\n--b--\r\nepilogue";
  auto m = Parse(kHead + body);
  ASSERT_EQ(m->getMultipart()->getPartCount(), 1);
  QrvString out;
  m->getMultipart()->writeTo(out);
  EXPECT_EQ(Str(out), body);
  std::unique_ptr<QrvString> text(m->getBodyText());
  EXPECT_EQ(Str(text.get()), body);
}

TEST(Multipart, ModifiedIsRebuilt) {
  auto m = Parse(kHead + "--b\r\n\r\nA\r\n--b\r\n\r\nB\r\n--b--\r\n");
  QrvMimeMultipart* mp = m->getMultipart();
  EXPECT_TRUE(mp->removePart(0));
  EXPECT_TRUE(mp->isModified());
  QrvMimeBodyPart* extra = new QrvMimeBodyPart();
  extra->setBody("text/plain", "C", 1, QrvMimeBodyPart::kBodyAsIs);
  mp->addPart(extra, 0);
  QrvString out;
  mp->writeTo(out);
  EXPECT_EQ(Str(out),
            "--b\r\nContent-Type: text/plain\r\nMime-Version: 1.0\r\n\r\nC\r\n--b\r\n\r\nB\r\r\n--b--\r\n");
  EXPECT_FALSE(mp->removePart(5));
}

TEST(Multipart, BuildsAMessage) {
  const int32_t before = QrvMimeMultipart::BuiltCount();
  QrvMessage m;
  m.addHeader("Subject", "built");
  QrvMimeMultipart* mp = new QrvMimeMultipart("alternative");
  EXPECT_EQ(QrvMimeMultipart::BuiltCount(), before + 1);
  const std::string type = Str(mp->contentType());
  EXPECT_EQ(type.rfind("multipart/alternative; boundary=\"__", 0), 0u) << type;
  EXPECT_NE(type.find("." + std::to_string(before) + ".QrvMimeMail__\""), std::string::npos) << type;
  m.setMultipart(mp);
  EXPECT_EQ(mp->getOwner(), &m);
  EXPECT_EQ(Str(m.getHeader("mime-version")), "1.0");
  QrvMimeBodyPart* plain = new QrvMimeBodyPart();
  plain->setBody("text/plain; charset=utf-8", "h\xc3\xa9", 3, QrvMimeBodyPart::kBodyAuto);
  mp->addPart(plain);
  QrvMimeBodyPart* html = new QrvMimeBodyPart();
  html->setBody("text/html", "<b>x</b>", 8, QrvMimeBodyPart::kBodyAuto);
  mp->addPart(html, 7);
  EXPECT_EQ(Str(m.getPlainText()), "h\xc3\xa9");
  // The message's own Content-Type field is the builder's to set; with it the
  // serialisation parses back to the same structure.
  m.setHeader("Content-Type", mp->contentType().CStr());
  const QrvString& text = m.getMessageText();
  auto again = std::make_unique<QrvMessage>(text.CStr(), text.Length());
  ASSERT_NE(again->getMultipart(), nullptr);
  ASSERT_EQ(again->getMultipart()->getPartCount(), 2);
  EXPECT_EQ(Str(again->getPlainText()), "h\xc3\xa9\r");
  EXPECT_EQ(Str(again->getDecodedSubject()), "built");
}

}  // namespace

// The message's cached views: attachments and inline parts, charsets, subject, identity,
// addresses and language (the views made with the engine's parts are tested in
// tests/thumbprints/QrvMessageEngineViewsTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"

namespace {

// Prints a null view as "<null>", so a missing view can be told from an empty one; otherwise
// copies exactly Length() bytes, including embedded zero bytes.
std::string Str(const QrvString* s) { return s == nullptr ? "<null>" : std::string(s->CStr(), s->Length()); }
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

// Puts '|' between items and none at either end, so an empty item shows as adjacent bars:
// "pdf@x||" is three ids, and the last two are empty.
std::string Join(const QrvStringVector& v) {
  std::string out;
  for (int32_t i = 0; i < v.Count(); ++i) out += (i ? "|" : "") + Str(v.At(i));
  return out;
}

std::unique_ptr<QrvMessage> Parse(const std::string& text) {
  return std::make_unique<QrvMessage>(text.data(), static_cast<int32_t>(text.size()));
}

// Builds one part under boundary "b": the delimiter line, the headers, the blank line that ends
// them, the body and a CR LF. The CR stays in the part's text, which is why bodies read back as
// "body\r". Each test appends the closing "--b--" itself.
std::string Part(const std::string& headers, const std::string& body) {
  return "--b\r\n" + headers + "\r\n" + body + "\r\n";
}

const std::string kMixed = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";

// Names come from filename= in Content-Disposition or from name= in Content-Type, quoted or not.
// The unnamed text/plain part is left out of the list, and so is the named image/gif part.
TEST(Attachments, NamesContentIdsAndContents) {
  auto m = Parse(kMixed +
                 Part("Content-Type: text/plain\r\n", "body") +
                 Part("Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n"
                      "Content-Disposition: attachment; filename=\"report.pdf\"; size=10\r\n"
                      "Content-ID: <pdf@x>\r\n",
                      "JVBERi0=") +
                 Part("Content-Type: text/csv; name=data.csv\r\n", "a,b") +
                 Part("Content-Type: audio/x-wav; name=\"song.wav\"\r\nContent-Transfer-Encoding: 8bit\r\n", "RIFF") +
                 Part("Content-Type: image/gif; name=not-listed.gif\r\n", "GIF8") + "--b--\r\n");
  EXPECT_EQ(Join(m->getAttachmentNames()), "report.pdf|data.csv|song.wav");
  // Only the PDF part has a Content-ID, and its brackets are stripped. The other entries stay
  // empty, so ids still line up with names by index.
  EXPECT_EQ(Join(m->getAttachmentContentIds()), "pdf@x||");
  ASSERT_EQ(m->getAttachmentCount(), 3);
  int32_t length = -1;
  // Base64 content is decoded: the eight characters "JVBERi0=" give the five bytes "%PDF-".
  const char* content = m->getAttachmentContent(0, &length);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(std::string(content, length), "%PDF-");
  // No transfer encoding: an empty entry, so that indexes still match the names.
  content = m->getAttachmentContent(1, &length);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(length, 0);
  // The 8bit part is copied as raw text, so the CR before the next delimiter stays.
  content = m->getAttachmentContent(2, &length);
  EXPECT_EQ(std::string(content, length), "RIFF\r");
  // An index equal to the count gives null and resets the length to 0. A negative index with a
  // null length pointer also gives null.
  EXPECT_EQ(m->getAttachmentContent(3, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(m->getAttachmentContent(-1, nullptr), nullptr);
  // The text/plain body part without a name is not an attachment.
  EXPECT_EQ(Str(m->getPlainText()), "body\r");
}

// There are 1,100 named parts, all with the same Content-ID. Each list keeps only the first 1,000,
// in order, and the repeated ids are kept up to that cap.
TEST(Attachments, AtMostOneThousandPerList) {
  std::string text = kMixed;
  for (int i = 0; i < 1100; ++i)
    text += Part("Content-Type: application/octet-stream; name=f" + std::to_string(i) + "\r\nContent-ID: <c>\r\n", "x");
  auto m = Parse(text + "--b--\r\n");
  EXPECT_EQ(m->getAttachmentCount(), 1000);
  EXPECT_EQ(Str(m->getAttachmentNames().At(999)), "f999");
  EXPECT_EQ(m->getAttachmentContentIds().Count(), 1000);
  EXPECT_EQ(m->getInlineCount(), 0);  // application/ parts are not inline
}

// The PNG with a Content-ID, the jpeg marked inline and the part with only a Content-ID are
// inline. The PDF and the part with an attachment disposition are not, though both carry ids.
TEST(Inline, QualifyingPartsAndNames) {
  auto m = Parse(kMixed +
                 Part("Content-Type: image/png; name=\"a.png\"\r\nContent-ID: <img1>\r\n"
                      "Content-Transfer-Encoding: base64\r\n",
                      "iVBORw==") +
                 Part("Content-Type: application/pdf\r\nContent-ID: <pdf>\r\n", "x") +
                 Part("Content-Disposition: inline\r\nContent-Type: image/jpeg\r\nX-Note: name=\"hint.jpg\"\r\n", "y") +
                 Part("Content-ID: <nameless>\r\nContent-Transfer-Encoding: 8bit\r\n", "z") +
                 Part("Content-Disposition: attachment; filename=x.bin\r\nContent-ID: <att>\r\n", "w") +
                 "--b--\r\n");
  // The jpeg's name comes from name="hint.jpg" in its X-Note field. A part with no name at all is
  // listed as "noname".
  EXPECT_EQ(Join(m->getInlineNames()), "a.png|hint.jpg|noname");
  EXPECT_EQ(Join(m->getInlineContentIds()), "img1||nameless");
  int32_t length = 0;
  const char* content = m->getInlineContent(0, &length);
  EXPECT_EQ(std::string(content, length), "\x89PNG");
  // 8bit is not copied for inline parts.
  content = m->getInlineContent(2, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(m->getInlineCount(), 3);
}

// A message that is not multipart can itself be the only attachment when its own Content-Type has
// a name. Its base64 body decodes to four bytes.
TEST(Attachments, LeafMessageCanBeAnAttachment) {
  auto m = Parse("Content-Type: application/zip; name=\"a.zip\"\r\nContent-Transfer-Encoding: base64\r\n\r\nUEsDBA==\r\n");
  EXPECT_EQ(Join(m->getAttachmentNames()), "a.zip");
  int32_t length = 0;
  const char* content = m->getAttachmentContent(0, &length);
  EXPECT_EQ(std::string(content, length), std::string("PK\x03\x04", 4));
}

// Charsets are lowercased and unquoted, and each is kept once, at its first appearance. The
// subject's encoded word comes first, then the parts depth-first, then the top-level Content-Type.
TEST(Charsets, CollectedInOrderWithoutDuplicates) {
  auto m = Parse(
      "Subject: =?KOI8-R?B?8NLJ18XU?= again\r\n"
      "Content-Type: multipart/mixed; boundary=b; charset=\"windows-1252\"\r\n\r\n" +
      Part("Content-Type: text/plain; charset=ISO-8859-2\r\n", "plain") +
      Part("Content-Type: multipart/alternative; boundary=c\r\n",
           "--c\r\nContent-Type: text/plain; charset=big5\r\n\r\nx\r\n"
           "--c\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n<meta charset=\"UTF-8\">\r\n--c--") +
      Part("Content-Type: text/plain; charset=iso-8859-2\r\n", "again") + "--b--\r\n");
  EXPECT_EQ(Join(m->getCharsets()), "koi8-r|iso-8859-2|big5|utf-8|windows-1252");
  EXPECT_EQ(Str(m->getDecodedSubject()), "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 again");
}

// Quoted-printable "=3D" decodes to '=', so the meta tag reads charset=windows-1251, and that is
// the html charset reported. "=E9" becomes the byte 0xE9.
TEST(Html, CharsetAndText) {
  auto m = Parse("Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                 "<meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Dwindows-1251\">"
                 "<p>caf=E9</p>");
  EXPECT_TRUE(m->hasHtml());
  EXPECT_FALSE(m->hasPlainText());
  EXPECT_EQ(Str(m->getHtmlCharset()), "windows-1251");
  // No charset on the part: read as ISO-8859-1.
  EXPECT_NE(Str(m->getHtmlText()).find("caf\xc3\xa9"), std::string::npos);
  auto plain = Parse("Subject: x\r\n\r\nno html");
  EXPECT_FALSE(plain->hasHtml());
}

// In the Q-encoded subject '_' stands for a space. The six decoded characters give six UTF-16
// units and six Latin-1 bytes, with a blank for the euro sign.
TEST(Identity, SubjectViewsMessageIdDates) {
  auto m = Parse(
      "Subject: =?utf-8?Q?caf=C3=A9_=E2=82=AC?=\r\n"
      "Message-ID: <\x01id@host\x7f>\r\n"
      "Date: Tue, 01 Jan 2008 10:00:00 +0100\r\n"
      "Received-Date: garbage\r\n\r\n");
  EXPECT_EQ(Str(m->getDecodedSubject()), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(m->getSubjectUtf16().CharCount(), 6);
  EXPECT_EQ(Str(m->getSubjectLatin1()), "caf\xe9  ");
  // Control bytes such as 0x01 and 0x7f are removed from the id. When nothing else is left, as in
  // the second message, the id is null.
  EXPECT_EQ(Str(m->getMessageId()), "<id@host>");
  EXPECT_EQ(m->getDate(), 1199181600);
  EXPECT_EQ(m->getReceivedDate(), 0);
  auto empty = Parse("Message-ID: \x01\x02\r\n\r\n");
  EXPECT_EQ(empty->getMessageId(), nullptr);
  EXPECT_TRUE(empty->getDecodedSubject().IsEmpty());
}

// The two To fields are merged into three addresses. The Cc value yields none, and field code 7
// and the missing Sender give empty vectors, not null. The caller owns each returned vector.
TEST(Identity, AddressesOfEveryField) {
  auto m = Parse("From: \"A\" <a@x.org>\r\nTo: b@y.org, c@z.org\r\nTo: d@w.org\r\nCc: bad address@q\r\n\r\n");
  std::unique_ptr<QrvAddressVector> from(m->getFrom());
  ASSERT_EQ(from->Count(), 1);
  std::unique_ptr<QrvAddressVector> to(m->getRecipients(QrvMessage::kTo));
  EXPECT_EQ(to->Count(), 3);
  std::unique_ptr<QrvAddressVector> cc(m->getRecipients(QrvMessage::kCc));
  EXPECT_EQ(cc->Count(), 0);
  std::unique_ptr<QrvAddressVector> other(m->getRecipients(7));
  EXPECT_EQ(other->Count(), 0);
  std::unique_ptr<QrvAddressVector> sender(m->getSender());
  EXPECT_EQ(sender->Count(), 0);
}

// Zero, the two-bit mask 3, 0x8000 and 0x20000 all give "other". A default message starts with
// mask 0x20000 and flags 1.
TEST(Language, NamesOfMasks) {
  struct { int32_t mask; const char* name; } cases[] = {
      {1, "en_US"}, {2, "ja_JP"}, {16, "zh_CN"}, {0x4000, "he_HE"}, {0x8000, "other"},
      {0x10000, "unkwn"}, {0x20000, "other"}, {3, "other"}, {0, "other"}};
  for (const auto& c : cases) EXPECT_STREQ(QrvMessage::getLanguageName(c.mask), c.name) << c.mask;
  QrvMessage m;
  EXPECT_EQ(m.getLanguageMask(), 0x20000);
  EXPECT_EQ(m.getLanguageFlags(), 1);
  m.setLanguageMask(64);
  EXPECT_STREQ(m.getLanguageName(), "fr_FR");
}

}  // namespace

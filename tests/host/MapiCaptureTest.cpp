// getEmailMessage over stored messages: header block, body assembly, charset parameters,
// RTF handling and the log lines of each failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "capture/HtmlRtfEncapsulation.h"
#include "capture/MapiCapture.h"
#include "host/MessagePropertyBag.h"
#include "model/QrvMessage.h"
#include "platform/CompressedRtf.h"
#include "support/Log.h"

namespace {

// A transport header block shared by several tests. Its Content-Type names boundary "orig"; one
// test checks that this header stays on the message even though the body is rebuilt with its own
// boundary.
const char kHeaders[] =
    "Received: from mx.example.org ([192.0.2.7]) by mail.example.com\r\n"
    "From: Sender <sender@example.org>\r\nTo: rcpt@example.com\r\nSubject: Hello\r\n"
    "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"orig\"\r\n";

// The log goes to a file of this test's own for the duration of a test.
class CaptureLog {
 public:
  // Sends the single shared QrvTheLog to a file in a new mkdtemp directory at kLogDevInfo, so info
  // lines are written too. Because every CaptureLog drives that one log, tests keep only one alive
  // at a time, as the scoped blocks below do.
  CaptureLog() {
    char dir[] = "/tmp/capture_log_XXXXXX";
    // mkdtemp fills in the X's of dir in place and returns dir; assigning the result to a
    // std::string copies the name before the array goes out of scope.
    m_dir = mkdtemp(dir);
    m_path = m_dir + "/capture.log";
    QrvTheLog().Open(m_path.c_str(), true);
    QrvTheLog().SetLevel(kLogDevInfo);
  }
  // The log is closed before its file is removed, and its level goes back to kLogOff so that later
  // tests without a CaptureLog write nothing. rmdir works because the directory holds only the log
  // file.
  ~CaptureLog() {
    QrvTheLog().Close();
    QrvTheLog().SetLevel(kLogOff);
    std::remove(m_path.c_str());
    rmdir(m_dir.c_str());
  }
  // Reads the file as it stands at the moment of the call, so tests call it after the capture they
  // check.
  std::string Text() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string m_dir, m_path;
};

// Builds one stored message. Each setter puts one property into data and returns *this for
// chaining. Capture then wraps data in a StoredMessage and runs getEmailMessage on it; the caller
// owns the result, which is null when the capture builds no message.
struct Item {
  StoredMessageData data;
  Item& Headers(const std::string& text) {
    data.properties.Set(SPropValue::String8(PR_TRANSPORT_MESSAGE_HEADERS, text));
    return *this;
  }
  Item& Cpid(int32_t cp) {
    data.properties.Set(SPropValue::Long(PR_INTERNET_CPID, cp));
    return *this;
  }
  // The body is stored as UTF-16, and the capture writes it in the charset named by Cpid, as the
  // windows-1252 content types below show.
  Item& Plain(const std::u16string& text) {
    data.properties.Set(SPropValue::Unicode(PR_BODY_W, text));
    return *this;
  }
  // Takes uncompressed RTF and stores it compressed, which is the form in which the capture reads
  // PR_RTF_COMPRESSED.
  Item& Rtf(const std::string& rtf) {
    data.properties.Set(SPropValue::Binary(PR_RTF_COMPRESSED, CompressedRtf::Compress(rtf)));
    return *this;
  }
  // HTML reaches the item only as RTF that encapsulates it, so any HTML part the capture builds
  // comes from decoding that RTF.
  Item& Html(const std::string& html) { return Rtf(EncapsulateHtmlInRtf(html)); }
  Item& Set(SPropValue value) {
    data.properties.Set(std::move(value));
    return *this;
  }
  // A null type leaves the attachment without a MIME tag.
  Item& Attach(const std::string& name, const char* type, const std::string& bytes) {
    // Each attachment gets its own property bag, and PR_HASATTACH is also set on the message.
    MessagePropertyBag bag;
    bag.Set(SPropValue::String8(PR_ATTACH_LONG_FILENAME, name));
    if (type) bag.Set(SPropValue::String8(PR_ATTACH_MIME_TAG, type));
    bag.Set(SPropValue::Binary(PR_ATTACH_DATA_BIN, bytes));
    data.attachments.push_back(bag);
    data.properties.Set(SPropValue::Bool(PR_HASATTACH, true));
    return *this;
  }
  // PR_STORE_SUPPORT_MASK defaults to STORE_RTF_OK unless a test sets it. Tests that set it to 0
  // take the path that checks PR_RTF_IN_SYNC.
  std::unique_ptr<QrvMessage> Capture() {
    if (!data.properties.Has(PROP_ID(PR_STORE_SUPPORT_MASK)))
      data.properties.Set(SPropValue::Long(PR_STORE_SUPPORT_MASK, STORE_RTF_OK));
    StoredMessage stored(data);
    return std::unique_ptr<QrvMessage>(getEmailMessage(&stored));
  }
};

// A missing value comes out as "(null)", so comparing with "(null)" asserts that the header is
// absent.
std::string Str(const QrvString* s) { return s ? std::string(s->CStr(), s->Length()) : "(null)"; }

// The HTML part's bytes (UTF-8 whatever charset the content type names).
std::string HtmlBytes(QrvMessage& message) {
  QrvMimeBodyPart* part = message.findPart("text/html");
  return part ? Str(part->getDecodedBody()) : "(none)";
}

// With no transport headers no message is built and an Info line is logged; a null item also gives
// null.
TEST(MapiCapture, NoTransportHeadersGivesNullAndAnInfoLine) {
  CaptureLog log;
  EXPECT_FALSE(Item().Plain(u"x").Capture());
  EXPECT_NE(log.Text().find("\tInfo\t"), std::string::npos);
  EXPECT_NE(log.Text().find("Failed to get PR_TRANSPORT_MESSAGE_HEADERS. Possibly internal Exchange message."),
            std::string::npos);
  EXPECT_EQ(getEmailMessage(nullptr), nullptr);
}

// The prefix line is dropped whether its lines end in CRLF or bare LF and whatever blank lines
// follow it. Received becomes the first header, and the logged headers begin after the prefix.
TEST(MapiCapture, MailInternetHeadersLineIsDropped) {
  for (const char* prefix : {"Microsoft Mail Internet Headers Version 2.0\r\n\r\n",
                             "Microsoft Mail Internet Headers Version 2.0\n\n\n"}) {
    CaptureLog log;
    auto message = Item().Headers(std::string(prefix) + kHeaders).Cpid(1252).Plain(u"hi").Capture();
    ASSERT_TRUE(message);
    EXPECT_EQ(Str(message->getHeaderName(0)), "Received");
    EXPECT_EQ(Str(message->getHeader("subject")), "Hello");
    EXPECT_NE(log.Text().find("PR_TRANSPORT_MESSAGE_HEADERS: Received: from mx"), std::string::npos);
  }
}

// Without attachments, plain and HTML become a new multipart/alternative. Its part headers write
// charset with no space after the semicolon, while the mixed case below has "; charset".
TEST(MapiCapture, PlainAndHtmlWithoutAttachmentsAreAlternatives) {
  auto message = Item().Headers(kHeaders).Cpid(1252).Plain(u"Hello world").Html("<p>Hello <b>world</b></p>").Capture();
  ASSERT_TRUE(message);
  QrvMimeMultipart* multipart = message->getMultipart();
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->contentType().StartsWithAt(0, "multipart/alternative; boundary="), true);
  ASSERT_EQ(multipart->getPartCount(), 2);
  EXPECT_EQ(Str(multipart->getPart(0)->getHeader("content-type")), "text/plain;charset=\"windows-1252\"");
  EXPECT_EQ(Str(multipart->getPart(1)->getHeader("content-type")), "text/html;charset=\"windows-1252\"");
  EXPECT_EQ(Str(multipart->getPart(1)->getHeader("content-transfer-encoding")), "quoted-printable");
  EXPECT_EQ(Str(&message->getPlainText()), "Hello world");
  EXPECT_EQ(Str(&message->getHtmlText()), "<p>Hello <b>world</b></p>");
  // The transport Content-Type stays; the serialised text is the rebuilt message.
  EXPECT_EQ(Str(message->getHeader("content-type")), "multipart/alternative; boundary=\"orig\"");
  // The serialised text is built from the rebuilt parts, so both bodies appear in it.
  std::string text = Str(&message->getMessageText());
  EXPECT_NE(text.find("Hello world"), std::string::npos);
  EXPECT_NE(text.find("<b>world</b>"), std::string::npos);
}

// Three attachments give multipart/mixed with the plain part, the HTML part, then one part per
// attachment: 2 + 3 = 5 siblings.
TEST(MapiCapture, AttachmentsMakeAMixedMultipartOfSiblings) {
  auto message = Item()
                     .Headers(kHeaders)
                     .Cpid(1252)
                     .Plain(u"See attached")
                     .Html("<p>See attached</p>")
                     .Attach("report.pdf", "application/pdf", std::string(3000, 'p'))
                     .Attach("no type.bin", nullptr, "xyz")
                     .Attach("empty type.bin", "", "")
                     .Capture();
  ASSERT_TRUE(message);
  QrvMimeMultipart* multipart = message->getMultipart();
  ASSERT_TRUE(multipart);
  EXPECT_TRUE(multipart->contentType().StartsWithAt(0, "multipart/mixed; boundary="));
  ASSERT_EQ(multipart->getPartCount(), 5);
  EXPECT_EQ(Str(multipart->getPart(0)->getHeader("content-type")), "text/plain; charset=\"windows-1252\"");
  EXPECT_EQ(Str(multipart->getPart(1)->getHeader("content-type")), "text/html; charset=\"windows-1252\"");
  QrvMimeBodyPart* pdf = multipart->getPart(2);
  EXPECT_EQ(Str(pdf->getHeader("content-type")), "application/pdf");
  EXPECT_EQ(Str(pdf->getHeader("content-transfer-encoding")), "base64");
  EXPECT_EQ(Str(pdf->getHeader("content-disposition")), "attachment; filename=report.pdf");
  EXPECT_EQ(pdf->getBody(), nullptr);  // no attachment bytes are copied
  // A missing tag gets the neutral type; a tag that is present but empty is kept empty.
  EXPECT_EQ(Str(multipart->getPart(3)->getHeader("content-type")), "application/octet-stream");
  // The first raw header line shows the empty type kept with nothing after the colon.
  EXPECT_EQ(Str(multipart->getPart(4)->getHeaderLine(0)), "Content-Type: ");
  EXPECT_EQ(Str(multipart->getPart(4)->getHeader("content-disposition")), "attachment; filename=empty type.bin");
  // The attachment with an empty type and no bytes is still counted.
  EXPECT_EQ(message->getAttachmentCount(), 3);
}

// Without any body, the attachment is not added: there is no multipart and the attachment count is
// 0.
TEST(MapiCapture, AttachmentsWithoutAnyBodyAddNothing) {
  auto message = Item().Headers("Subject: x\r\n").Attach("a.bin", "application/x", "1").Capture();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->getMultipart(), nullptr);
  EXPECT_EQ(message->getAttachmentCount(), 0);
}

// RTF marked \fromtext gives no HTML even though it holds htmltag groups. With only one body the
// message stays a single text/plain part, and code page 20127 is written as us-ascii.
TEST(MapiCapture, RtfNotFromHtmlGivesNoHtml) {
  auto message = Item()
                     .Headers("Subject: x\r\n")
                     .Cpid(20127)
                     .Plain(u"only text")
                     .Rtf("{\\rtf1\\ansi\\fromtext {\\*\\htmltag0 <b>}x}")
                     .Capture();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->getMultipart(), nullptr);
  EXPECT_EQ(Str(message->getHeader("content-type")), "text/plain;charset=\"us-ascii\"");
  EXPECT_FALSE(message->hasHtml());
}

// Printable ASCII with CRLF line breaks gets no transfer-encoding header; a tab or a non-ASCII
// character gives quoted-printable. A 1000-character line is quoted-printable while a
// 999-character one is not.
TEST(MapiCapture, PlainTextEncodingFollowsItsBytes) {
  struct Case {
    std::u16string text;
    const char* encoding;
  } cases[] = {
      {u"printable ascii\r\nlines", "(null)"},
      {u"a\ttab", "quoted-printable"},
      {u"caf\u00e9", "quoted-printable"},
      {std::u16string(1000, u'x'), "quoted-printable"},
      {std::u16string(999, u'x'), "(null)"},
  };
  for (const Case& c : cases) {
    auto message = Item().Headers("Subject: x\r\n").Plain(c.text).Capture();
    ASSERT_TRUE(message);
    // The text length is printed to tell the two long cases apart when one fails.
    EXPECT_EQ(Str(message->getHeader("content-transfer-encoding")), c.encoding) << c.text.size();
  }
}

// Three pieces are missing in turn: the plain body (the HTML becomes the only part), the RTF
// property, and a valid RTF stream. Each failure is logged with its own wording, and the capture
// still returns a message.
TEST(MapiCapture, MissingPartsAreLoggedAndSkipped) {
  {
    CaptureLog log;
    auto message = Item().Headers("Subject: x\r\n").Cpid(1252).Html("<i>only html</i>").Capture();
    ASSERT_TRUE(message);
    EXPECT_EQ(Str(&message->getHtmlText()), "<i>only html</i>");
    EXPECT_EQ(Str(message->getHeader("content-type")), "text/html;charset=\"windows-1252\"");
    EXPECT_NE(log.Text().find("IMAPISession::OpenEntry to get PR_BODY failed with error = -2147221233."),
              std::string::npos);
  }
  {
    CaptureLog log;
    auto message = Item().Headers("Subject: x\r\n").Plain(u"p").Capture();
    ASSERT_TRUE(message);
    EXPECT_NE(log.Text().find("QrvMessage::getEmailMessage():  OpenProperty(PR_RTF_COMPRESSED) failed -  0x8004010F"),
              std::string::npos);
  }
  {
    CaptureLog log;
    std::string broken = CompressedRtf::Compress(EncapsulateHtmlInRtf("<b>x</b>"));
    broken[20] ^= 1;  // the CRC no longer matches
    auto message =
        Item().Headers("Subject: x\r\n").Plain(u"p").Set(SPropValue::Binary(PR_RTF_COMPRESSED, broken)).Capture();
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->hasHtml());
    EXPECT_NE(log.Text().find("WrapCompressedRTFStream call failed with error = -2147221221."), std::string::npos);
  }
}

// Each case uses a store mask of 0, so PR_RTF_IN_SYNC decides whether RTFSync runs before the RTF
// is read.
TEST(MapiCapture, RtfSynchronisation) {
  {
    // A store without RTF support whose RTF is stale: RTFSync rebuilds it from the plain
    // body (as RTF from text, so no HTML comes of it).
    CaptureLog log;
    auto message = Item()
                       .Headers("Subject: x\r\n")
                       .Plain(u"body")
                       .Html("<b>stale</b>")
                       .Set(SPropValue::Long(PR_STORE_SUPPORT_MASK, 0))
                       .Set(SPropValue::Bool(PR_RTF_IN_SYNC, false))
                       .Capture();
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->hasHtml());
    EXPECT_EQ(log.Text().find("RTFSync call failed"), std::string::npos);
  }
  {
    // When PR_RTF_IN_SYNC is missing, the read failure is logged and the stored RTF is used as it
    // is, so the HTML survives.
    CaptureLog log;
    auto message =
        Item().Headers("Subject: x\r\n").Html("<b>h</b>").Set(SPropValue::Long(PR_STORE_SUPPORT_MASK, 0)).Capture();
    ASSERT_TRUE(message);
    EXPECT_NE(log.Text().find("HrGetOneProp to get PR_RTF_IN_SYNC failed with error = -2147221233."),
              std::string::npos);
    EXPECT_TRUE(message->hasHtml());
  }
  {
    // Out of sync, but no plain body to rebuild from: RTFSync reports no update.
    CaptureLog log;
    auto message = Item()
                       .Headers("Subject: x\r\n")
                       .Html("<b>h</b>")
                       .Set(SPropValue::Long(PR_STORE_SUPPORT_MASK, 0))
                       .Set(SPropValue::Bool(PR_RTF_IN_SYNC, false))
                       .Capture();
    ASSERT_TRUE(message);
    // The failure line is logged even though the error reported is 0.
    EXPECT_NE(log.Text().find("RTFSync call failed with error = 0."), std::string::npos);
  }
}

// The same two escaped RTF bytes are decoded under different code pages, and the HTML part always
// comes out as UTF-8. With 65001 and the plain subject the bytes are dropped, leaving an empty
// paragraph; with russianSubject they come out the same whether the code page is 65001 or missing.
TEST(MapiCapture, CodePageOfTheRtfConversion) {
  const std::string rtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag0 <p>}\\'e4\\'e0{\\*\\htmltag0 </p>}}";
  const char* russianSubject = "Subject: =?utf-8?B?0J/RgNC40LLQtdGCINC80LjRgA==?=\r\n";
  struct Case {
    const char* name;
    const char* headers;
    int32_t cpid;  // -1: property missing
    std::string html;
    std::string contentType;
  } cases[] = {
      {"1252", "Subject: x\r\n", 1252, "<p>\xC3\xA4\xC3\xA0</p>", "text/html;charset=\"windows-1252\""},
      {"1251", "Subject: x\r\n", 1251, "<p>\xD0\xB4\xD0\xB0</p>", "text/html;charset=\"windows-1251\""},
      {"utf-8 latin subject", "Subject: x\r\n", 65001, "<p></p>", "text/html;charset=\"utf-8\""},
      {"utf-8 russian subject: koi8-r", russianSubject, 65001, "<p>\xD0\x94\xD0\xAE</p>", "text/html;charset=\"utf-8\""},
      {"missing russian subject", russianSubject, -1, "<p>\xD0\x94\xD0\xAE</p>", "text/html"},
      {"missing latin subject", "Subject: x\r\n", -1, "<p></p>", "text/html"},
  };
  for (const Case& c : cases) {
    Item item;
    item.Headers(c.headers).Rtf(rtf);
    // A cpid of -1 leaves PR_INTERNET_CPID unset. The Content-Type then has no charset at all.
    if (c.cpid >= 0) item.Cpid(c.cpid);
    auto message = item.Capture();
    ASSERT_TRUE(message) << c.name;
    EXPECT_EQ(HtmlBytes(*message), c.html) << c.name;
    EXPECT_EQ(Str(message->getHeader("content-type")), c.contentType) << c.name;
  }
}

}  // namespace

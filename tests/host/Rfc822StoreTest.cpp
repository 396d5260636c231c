// The RFC 822 store: the properties a mail store would hold for a delivered message.
#include <gtest/gtest.h>

#include <string>

#include "capture/RtfHtml.h"
#include "host/MessagePropertyBag.h"
#include "host/Rfc822Store.h"
#include "platform/CompressedRtf.h"

namespace {

// A nested multipart message: an outer mixed part holding a plain and HTML alternative pair, a
// base64 attachment named by an encoded filename parameter, and an inline image with a Content-ID
// but no filename. Its lines end in bare LF so the test can see the stored headers rewritten with
// CRLF.
const char kMixed[] =
    "Received: from mx.example.org ([192.0.2.7])\n\tby mail.example.com\n"
    "From: a@example.org\nSubject: =?utf-8?B?0J/RgNC40LLQtdGC?=\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\n\n"
    "--b1\nContent-Type: multipart/alternative; boundary=\"b2\"\n\n"
    "--b2\nContent-Type: text/plain; charset=utf-8\n\nHello caf\xC3\xA9\n"
    "--b2\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
    "<p>Hello <b>caf=C3=A9</b> \\par {x}</p>\n--b2--\n"
    "--b1\nContent-Type: application/pdf; name=\"ignored.pdf\"\n"
    "Content-Disposition: attachment; filename=\"=?utf-8?Q?r=C3=A9sum=C3=A9.pdf?=\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
    "--b1\nContent-Type: image/png\nContent-ID: <img1@x>\nContent-Transfer-Encoding: base64\n\niVBORw==\n"
    "--b1--\n";

// Reads a property as 8-bit bytes under code page 1252. A missing property comes back as the text
// "(missing)", so a failed comparison shows that marker instead of an error value.
std::string Get8(const StoredMessageData& data, uint32_t tag) {
  SPropValue v = data.properties.Get(tag, 1252);
  return v.IsError() ? "(missing)" : v.bytes;
}

TEST(Rfc822Store, MessageProperties) {
  StoredMessageData data;
  std::string error;
  ASSERT_TRUE(BuildRfc822Properties(kMixed, &data, &error)) << error;
  std::string headers = Get8(data, PR_TRANSPORT_MESSAGE_HEADERS);
  // Only the header block is stored. Its bare LF line ends become CRLF, and the folded
  // continuation line keeps its leading tab.
  EXPECT_EQ(headers.substr(0, 50), "Received: from mx.example.org ([192.0.2.7])\r\n\tby m");
  EXPECT_NE(headers.find("boundary=\"b1\"\r\n"), std::string::npos);
  // The stored headers stop at the first blank line, so no body boundary line may appear in them.
  EXPECT_EQ(headers.find("--b1"), std::string::npos);
  // The internet code page follows the charset of the text parts: utf-8 gives 65001.
  EXPECT_EQ(data.properties.Get(PR_INTERNET_CPID, 0).l, 65001);
  EXPECT_EQ(data.properties.Get(PR_SUBJECT_W, 0).wide, u"\u041f\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(data.properties.Get(PR_BODY_W, 0).wide, u"Hello caf\u00e9\n");
  // Only the RTF-capable bit of the support mask is checked, because other bits may be set as
  // well.
  EXPECT_EQ(data.properties.Get(PR_STORE_SUPPORT_MASK, 0).l & STORE_RTF_OK, static_cast<int32_t>(STORE_RTF_OK));
  EXPECT_EQ(data.properties.Get(PR_HASATTACH, 0).l, 1);

  // The HTML comes back out of the compressed RTF exactly, whatever the code page.
  std::string packed = data.properties.Get(PR_RTF_COMPRESSED, 0).bytes;
  std::string rtf;
  ASSERT_EQ(CompressedRtf::Decompress(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &rtf),
            CompressedRtf::Status::kOk);
  ASSERT_TRUE(isHtmlRtf(rtf.data(), static_cast<int32_t>(rtf.size())));
  for (int codePage : {0, 1252, 65001}) {
    // rtfToHtml rewrites the buffer in place and updates length. The appended zero byte gives it a
    // terminated buffer to work in.
    std::string buffer = rtf + '\0';
    int32_t length = static_cast<int32_t>(rtf.size());
    rtfToHtml(buffer.data(), &length, codePage);
    // The returned length counts one byte past the HTML, so that byte is dropped before comparing.
    // The HTML's final LF comes back as CRLF.
    EXPECT_EQ(buffer.substr(0, length - 1), "<p>Hello <b>caf\xC3\xA9</b> \\par {x}</p>\r\n") << codePage;
  }

  // Only the PDF and the image become attachments; the two alternative text parts end up as body
  // properties instead.
  ASSERT_EQ(data.attachments.size(), 2u);
  const MessagePropertyBag& pdf = data.attachments[0];
  // The long filename comes from the Content-Disposition filename, decoded from its encoded-word
  // form, not from the Content-Type name parameter.
  EXPECT_EQ(pdf.Get(PR_ATTACH_LONG_FILENAME_W, 0).wide, u"r\u00e9sum\u00e9.pdf");
  EXPECT_EQ(pdf.Get(PR_ATTACH_MIME_TAG, 1252).bytes, "application/pdf");
  EXPECT_EQ(pdf.Get(PR_ATTACH_DATA_BIN, 0).bytes, "%PDF-1.4\n");
  const MessagePropertyBag& png = data.attachments[1];
  // The image carries no filename, so the property is absent and Get returns an error value.
  EXPECT_TRUE(png.Get(PR_ATTACH_LONG_FILENAME_W, 0).IsError());
  EXPECT_EQ(png.Get(PR_ATTACH_MIME_TAG, 1252).bytes, "image/png");
  // The content ID is read as a Unicode string and is stored without its angle brackets.
  EXPECT_EQ(png.Get(CHANGE_PROP_TYPE(PR_ATTACH_CONTENT_ID, PT_UNICODE), 0).wide, u"img1@x");
  EXPECT_EQ(png.Get(PR_ATTACH_DATA_BIN, 0).bytes.size(), 4u);
}

TEST(Rfc822Store, CodePagesAndBodies) {
  // Each case gives the code page expected for the charset, whether a plain-text body exists, and
  // whether the compressed RTF wraps HTML. No charset and an unknown charset both give 20127, and
  // a message with only an HTML part gets no plain body.
  struct Case {
    const char* name;
    std::string text;
    int32_t cpid;
    bool hasBody;
    bool rtfFromHtml;
  } cases[] = {
      {"no charset", "Subject: a\r\n\r\nplain", 20127, true, false},
      {"latin1", "Content-Type: text/plain; charset=ISO-8859-1\r\n\r\ncaf\xE9", 28591, true, false},
      {"koi8-r html only", "Content-Type: text/html; charset=koi8-r\r\n\r\n<b>\xE4</b>", 20866, false, true},
      {"unknown charset", "Content-Type: text/plain; charset=x-nothing\r\n\r\nz", 20127, true, false},
  };
  for (const Case& c : cases) {
    StoredMessageData data;
    ASSERT_TRUE(BuildRfc822Properties(c.text, &data, nullptr)) << c.name;
    EXPECT_EQ(data.properties.Get(PR_INTERNET_CPID, 0).l, c.cpid) << c.name;
    EXPECT_EQ(data.properties.Has(PROP_ID(PR_BODY_W)), c.hasBody) << c.name;
    std::string packed = data.properties.Get(PR_RTF_COMPRESSED, 0).bytes;
    std::string rtf;
    // The decompression status is not checked here; only whether the resulting text wraps HTML is
    // compared.
    CompressedRtf::Decompress(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &rtf);
    EXPECT_EQ(isHtmlRtf(rtf.data(), static_cast<int32_t>(rtf.size())), c.rtfFromHtml) << c.name;
    EXPECT_EQ(data.properties.Get(PR_HASATTACH, 0).l, 0) << c.name;
  }
  // The Latin-1 case is built again to check that byte 0xE9 becomes U+00E9 in the Unicode body.
  StoredMessageData latin1;
  BuildRfc822Properties(cases[1].text, &latin1, nullptr);
  EXPECT_EQ(latin1.properties.Get(PR_BODY_W, 0).wide, u"caf\u00e9");
}

TEST(Rfc822Store, TextWithoutHeadersHasNoTransportHeaders) {
  // Empty text, a first line without a colon, and text that begins with a blank line all count as
  // having no header block, yet each one still builds successfully.
  for (const char* text : {"", "no colon on this line\r\nSubject: x\r\n\r\n", "\r\nbody only"}) {
    StoredMessageData data;
    ASSERT_TRUE(BuildRfc822Properties(text, &data, nullptr));
    EXPECT_FALSE(data.properties.Has(PROP_ID(PR_TRANSPORT_MESSAGE_HEADERS))) << text;
  }
}

}  // namespace

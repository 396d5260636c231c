// The RFC 822 store: the properties a mail store holds after delivering a message.
//  - PR_TRANSPORT_MESSAGE_HEADERS: the header block as received, line breaks made CR LF;
//  - PR_SUBJECT_W: the decoded subject;
//  - PR_INTERNET_CPID: the code page of the charset the text body declares (us-ascii when
//    none); PR_MESSAGE_CODEPAGE: the ANSI code page used for 8-bit strings;
//  - PR_BODY_W: the plain-text body as Unicode (only when the message has one);
//  - PR_RTF_COMPRESSED: the HTML body encapsulated as RTF, or else the plain body as RTF;
//    PR_RTF_IN_SYNC true, PR_STORE_SUPPORT_MASK with STORE_RTF_OK;
//  - PR_HASATTACH and one attachment per leaf part that is not a body: long file name, MIME
//    tag, Content-ID, size and the decoded data.
//
// Hostile input: the MIME parse is the message model's (bounded there); the walk over the
// part tree stops at kMaxDepth levels and kMaxAttachments attachments.
#include "host/Rfc822Store.h"

#include <cctype>
#include <climits>

#include "capture/HtmlRtfEncapsulation.h"
#include "model/MimeText.h"
#include "model/QrvLocaleMaps.h"
#include "model/QrvMessage.h"
#include "model/QrvMimeUtil.h"
#include "platform/CompressedRtf.h"
#include "platform/MessageCodePages.h"

namespace {

constexpr int kMaxDepth = 32;               // multipart nesting walked at most
constexpr size_t kMaxAttachments = 4096;    // attachments listed at most
constexpr int kUsAsciiCodePage = 20127;     // what a message without a charset is
constexpr int kDefaultAnsiCodePage = 1252;  // 8-bit strings of non-ANSI charsets

std::string ToStd(const QrvString* s) { return s ? std::string(s->CStr(), s->Length()) : std::string(); }

// The header block of the raw text, up to the empty line, with CR LF line breaks.
std::string HeaderBlock(const std::string& text) {
  size_t end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    size_t next = i + 1;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') {
      end = i + 1;
      break;
    }
    if (i == 0 || (i == 1 && text[0] == '\r')) {  // an empty first line: no header fields
      end = 0;
      break;
    }
  }
  std::string block;
  block.reserve(end + end / 20);
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) block += '\r';
    block += text[i];
  }
  return block;
}

bool IsAnsiCodePage(int codePage) {
  return codePage == 874 || (codePage >= 932 && codePage <= 950) ||
         (codePage >= 1250 && codePage <= 1258);
}

int InternetCodePage(QrvMessage& message) {
  for (const char* type : {"text/plain", "text/html"}) {
    QrvMimeBodyPart* part = message.findPart(type);
    if (!part) continue;
    const QrvString& declared = part->getDeclaredCharset();
    if (declared.IsEmpty()) continue;
    int codePage = charsetToCodePage(declared.CStr());
    if (codePage > 0) return codePage;
  }
  return kUsAsciiCodePage;
}

std::u16string Utf8ToWide(const std::string& utf8) { return MessageCodePages::Utf8ToUtf16(utf8); }

// The file name of an attachment part: Content-Disposition's filename, else Content-Type's
// name, RFC 2047 decoded.
std::string AttachmentName(QrvMimeBodyPart* part) {
  QrvString name;
  const QrvString* disposition = part->getHeader("content-disposition");
  const QrvString* type = part->getHeader("content-type");
  if (!(disposition && mimetext::GetHeaderParameter(*disposition, "filename", name) && !name.IsEmpty()))
    if (!(type && mimetext::GetHeaderParameter(*type, "name", name))) name.Clear();
  QrvString decoded;
  QrvMimeUtil::DecodeSubjectLine(name.CStr(), name.Length(), decoded);
  return ToStd(&decoded);
}

std::string MimeTag(QrvMimeBodyPart* part) {
  std::string type = ToStd(part->getContentType());
  size_t semicolon = type.find(';');
  if (semicolon != std::string::npos) type.resize(semicolon);
  size_t first = type.find_first_not_of(" \t\r\n");
  size_t last = type.find_last_not_of(" \t\r\n");
  type = first == std::string::npos ? "" : type.substr(first, last - first + 1);
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type.empty() ? "text/plain" : type;
}

struct Walk {
  QrvMimeBodyPart* plain;
  QrvMimeBodyPart* html;
  StoredMessageData* data;
};

void AddAttachment(QrvMimeBodyPart* part, Walk* walk) {
  MessagePropertyBag bag;
  const QrvString* decoded = part->getDecodedBody();
  std::string bytes = ToStd(decoded);
  bag.Set(SPropValue::Long(PR_ATTACH_METHOD, ATTACH_BY_VALUE));
  bag.Set(SPropValue::Long(PR_ATTACH_SIZE, static_cast<int32_t>(bytes.size())));
  std::string name = AttachmentName(part);
  if (!name.empty()) {
    bag.Set(SPropValue::Unicode(PR_ATTACH_LONG_FILENAME_W, Utf8ToWide(name)));
    bag.Set(SPropValue::Unicode(CHANGE_PROP_TYPE(PR_ATTACH_FILENAME, PT_UNICODE), Utf8ToWide(name)));
  }
  bag.Set(SPropValue::Unicode(PR_ATTACH_MIME_TAG_W, Utf8ToWide(MimeTag(part))));
  std::string contentId = ToStd(part->getContentId());
  if (contentId.size() >= 2 && contentId.front() == '<' && contentId.back() == '>')
    contentId = contentId.substr(1, contentId.size() - 2);
  if (!contentId.empty())
    bag.Set(SPropValue::Unicode(CHANGE_PROP_TYPE(PR_ATTACH_CONTENT_ID, PT_UNICODE), Utf8ToWide(contentId)));
  bag.Set(SPropValue::Binary(PR_ATTACH_DATA_BIN, std::move(bytes)));
  walk->data->attachments.push_back(std::move(bag));
}

// Pre-order over the leaves; every leaf but the two bodies is an attachment.
void CollectAttachments(QrvMimeBodyPart* part, int depth, Walk* walk) {
  if (!part || depth > kMaxDepth || walk->data->attachments.size() >= kMaxAttachments) return;
  if (QrvMimeMultipart* multipart = part->getMultipart()) {
    int32_t count = multipart->getPartCount();
    for (int32_t i = 0; i < count; ++i) CollectAttachments(multipart->getPart(i), depth + 1, walk);
    return;
  }
  if (part == walk->plain || part == walk->html) return;
  AddAttachment(part, walk);
}

}  // namespace

bool BuildRfc822Properties(const std::string& text, StoredMessageData* data, std::string* error) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = "message too large";
    return false;
  }
  QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
  MessagePropertyBag& props = data->properties;
  std::string headers = HeaderBlock(text);
  if (!headers.empty() && message.getHeaderCount() > 0)
    props.Set(SPropValue::String8(PR_TRANSPORT_MESSAGE_HEADERS, std::move(headers)));
  props.Set(SPropValue::String8(PR_MESSAGE_CLASS, "IPM.Note"));
  const QrvUtf16String& subject = message.getSubjectUtf16();
  props.Set(SPropValue::Unicode(PR_SUBJECT_W, std::u16string(
      reinterpret_cast<const char16_t*>(subject.Buffer()), subject.CharCount())));
  int codePage = InternetCodePage(message);
  props.Set(SPropValue::Long(PR_INTERNET_CPID, codePage));
  props.Set(SPropValue::Long(PR_MESSAGE_CODEPAGE, IsAnsiCodePage(codePage) ? codePage : kDefaultAnsiCodePage));
  props.Set(SPropValue::Long(PR_STORE_SUPPORT_MASK, static_cast<int32_t>(STORE_RTF_OK | STORE_UNICODE_OK)));

  Walk walk{message.findPart("text/plain"), message.findPart("text/html"), data};
  if (walk.plain == &message && message.getMultipart()) walk.plain = nullptr;
  std::u16string plain;
  if (walk.plain) {
    const QrvUtf16String& wide = message.getPlainTextUtf16();
    plain.assign(reinterpret_cast<const char16_t*>(wide.Buffer()), wide.CharCount());
    props.Set(SPropValue::Unicode(PR_BODY_W, plain));
  }
  std::string rtf;
  if (walk.html && message.hasHtml()) {
    const QrvString& html = message.getHtmlText();
    rtf = EncapsulateHtmlInRtf(std::string(html.CStr(), html.Length()));
  } else if (walk.plain) {
    rtf = PlainTextToRtf(plain);
  }
  if (!rtf.empty()) {
    props.Set(SPropValue::Binary(PR_RTF_COMPRESSED, CompressedRtf::Compress(rtf)));
    props.Set(SPropValue::Bool(PR_RTF_IN_SYNC, true));
  }
  CollectAttachments(&message, 0, &walk);
  props.Set(SPropValue::Bool(PR_HASATTACH, !data->attachments.empty()));
  return true;
}

std::unique_ptr<IMessage> OpenRfc822Message(std::string bytes, std::string* error) {
  StoredMessageData data;
  if (!BuildRfc822Properties(bytes, &data, error)) return nullptr;
  return std::make_unique<StoredMessage>(std::move(data));
}

// getEmailMessage: the item's transport headers become the header block of a new message;
// its plain body, its HTML (de-encapsulated from the compressed RTF body) and its attachment
// headers become the body. Every failure after the headers is logged and the capture goes on
// with what it has.
//
// Threat model: every property, stream and attachment row comes from a stored item (a .msg
// or RFC 822 file, or a mail store), untrusted. Streams are read into buffers that grow by
// doubling up to kMaxStreamBytes, and a count a store reports beyond the room it was given is
// not believed; property values arrive as sized byte strings; a missing or failing property
// is logged and skipped. The message text that results is parsed like any other untrusted
// message.
#include "capture/MapiCapture.h"

#include <cstring>
#include <string>

#include "analyzers/LanguageDetection.h"
#include "capture/RtfHtml.h"
#include "model/QrvLocaleMaps.h"
#include "model/QrvMessage.h"
#include "platform/CompressedRtf.h"
#include "platform/MessageCodePages.h"
#include "platform/MessagePropertyStore.h"
#include "support/Log.h"

namespace {

constexpr size_t kHeaderBufferStart = 1024;   // first allocation for the header stream
constexpr size_t kBodyBufferStart = 10240;    // first allocation for the body and RTF streams
// A property stream is read up to this size and the text cut there is used: a store that
// never reports the end (or a hostile one) must not grow the buffer until memory runs out.
constexpr size_t kMaxStreamBytes = 256u << 20;
constexpr const char kMailHeadersLine[] = "Microsoft Mail Internet Headers";
constexpr const char kDefaultAttachmentType[] = "application/octet-stream";

bool Failed(HRESULT hr) { return hr < 0; }

// Reads a stream into a buffer that starts at `initial` bytes and doubles when full, until a
// read fails or returns less than the room left.
std::string ReadStream(IStream* stream, size_t initial) {
  std::string buffer(initial, '\0');
  size_t used = 0;
  while (true) {
    size_t room = buffer.size() - used;
    uint32_t got = 0;
    HRESULT hr = stream->Read(buffer.data() + used, static_cast<uint32_t>(room), &got);
    if (Failed(hr)) break;
    used += got > room ? room : got;
    if (got < room) break;
    if (buffer.size() >= kMaxStreamBytes) break;
    buffer.resize(used * 2 > kMaxStreamBytes ? kMaxStreamBytes : used * 2);
  }
  buffer.resize(used);
  return buffer;
}

// The header text without a leading "Microsoft Mail Internet Headers" line and the line
// breaks after it.
std::string StripMailHeadersLine(std::string text) {
  if (text.compare(0, sizeof kMailHeadersLine - 1, kMailHeadersLine) != 0) return text;
  size_t pos = text.find_first_of("\r\n");
  if (pos == std::string::npos) return std::string();
  pos = text.find_first_not_of("\r\n", pos);
  return pos == std::string::npos ? std::string() : text.substr(pos);
}

std::string CutAtZero(std::string text) {
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// Step 4: the charset name of the message and the code page for the RTF conversion.
void ReadCodePage(IMessage* item, QrvMessage* message, std::string* charset, int* rtfCodePage) {
  SPropValue cpid;
  bool known = HrGetOneProp(item, PR_INTERNET_CPID, &cpid) == S_OK;
  if (known) {
    *charset = codePageToCharset(cpid.l);
    *rtfCodePage = cpid.l;
  }
  if (!known || cpid.l == 65001 || cpid.l == 0) {
    LanguageFlags language = GuessLanguageFromText(message->getSubjectUtf16());
    if (language != English && language != OtherLang && language != UnknownLang)
      *rtfCodePage = CharsetForLanguage(language);
  }
}

// Step 5: the plain body, UTF-16 in the store, UTF-8 here.
bool ReadPlainText(IMessage* item, std::string* plain) {
  std::unique_ptr<IStream> stream;
  HRESULT hr = item->OpenPropertyStream(PR_BODY_W, 0, 0, &stream);
  if (Failed(hr) || !stream) {
    LOG_ERROR("IMAPISession::OpenEntry to get PR_BODY failed with error = %d.", static_cast<int>(hr));
    return false;
  }
  std::string bytes = ReadStream(stream.get(), kBodyBufferStart);
  *plain = MessageCodePages::Utf16ToUtf8(MessageCodePages::Utf16LeUntilZero(bytes));
  return true;
}

// Step 6: bring the RTF body in line with the plain body where the store does not.
void SyncRtf(IMessage* item) {
  SPropValue mask;
  HRESULT hr = HrGetOneProp(item, PR_STORE_SUPPORT_MASK, &mask);
  if (hr != S_OK) {
    LOG_DEVINFO("HrGetOneProp to get PR_STORE_SUPPORT_MASK failed with error = %d.", static_cast<int>(hr));
    return;
  }
  if (static_cast<uint32_t>(mask.l) & STORE_RTF_OK) return;
  SPropValue inSync;
  hr = HrGetOneProp(item, PR_RTF_IN_SYNC, &inSync);
  if (hr != S_OK) {
    LOG_DEVINFO("HrGetOneProp to get PR_RTF_IN_SYNC failed with error = %d.", static_cast<int>(hr));
    return;
  }
  if (inSync.l) return;
  bool updated = false;
  hr = item->RTFSync(RTF_SYNC_BODY_CHANGED, &updated);
  if (Failed(hr) || !updated) {
    LOG_DEVINFO("RTFSync call failed with error = %d.", static_cast<int>(hr));
    return;
  }
  item->SaveChanges(0);
}

// Step 7: the HTML encapsulated in the compressed RTF body, if the RTF came from HTML.
bool ReadHtml(IMessage* item, int rtfCodePage, std::string* html) {
  std::unique_ptr<IStream> compressed;
  HRESULT hr = item->OpenPropertyStream(PR_RTF_COMPRESSED, 0, 0, &compressed);
  if (Failed(hr) || !compressed) {
    LOG_ERROR("QrvMessage::getEmailMessage():  OpenProperty(PR_RTF_COMPRESSED) failed -  0x%08X",
              static_cast<unsigned>(hr));
    return false;
  }
  std::unique_ptr<IStream> rtfStream;
  hr = WrapCompressedRTFStream(compressed.get(), 0, &rtfStream);
  if (Failed(hr) || !rtfStream) {
    LOG_ERROR("WrapCompressedRTFStream call failed with error = %d.", static_cast<int>(hr));
    return false;
  }
  std::string rtf = CutAtZero(ReadStream(rtfStream.get(), kBodyBufferStart));
  if (!isHtmlRtf(rtf.data(), static_cast<int32_t>(rtf.size()))) return false;
  int32_t length = static_cast<int32_t>(rtf.size());
  rtf.push_back('\0');
  rtfToHtml(rtf.data(), &length, rtfCodePage);
  html->assign(rtf.data(), length > 0 ? length - 1 : 0);
  return true;
}

std::string ColumnText(const SPropValue& value, uint32_t tag, const char* fallback) {
  return value.ulPropTag == tag ? CutAtZero(value.bytes) : std::string(fallback);
}

// One empty part per attachment, with its type and file name; the attachment data is opened
// only to learn its size.
void AddAttachments(IMessage* item, QrvMimeMultipart* multipart) {
  std::vector<SPropValue> values;
  HRESULT hr = item->GetProps({PR_HASATTACH}, 0, &values);
  if (Failed(hr) || values.size() != 1 || values[0].ulPropTag != PR_HASATTACH || !values[0].l) return;
  std::unique_ptr<IMAPITable> table;
  if (Failed(item->OpenPropertyTable(PR_MESSAGE_ATTACHMENTS, 0, 0, &table)) || !table) return;
  if (Failed(table->SetColumns({PR_ATTACH_LONG_FILENAME, PR_ATTACH_NUM, PR_ATTACH_MIME_TAG}, TBL_BATCH))) return;
  SRowSet rows;
  if (Failed(table->QueryAllRows(&rows))) return;
  for (const SRow& row : rows) {
    if (row.size() != 3) continue;
    // A column the attachment lacks comes back as an error value: the part gets a neutral
    // value instead of reading the error as text.
    std::string name = ColumnText(row[0], PR_ATTACH_LONG_FILENAME, "");
    // A tag that is present but empty is kept as it is: the part's Content-Type is empty.
    std::string type = ColumnText(row[2], PR_ATTACH_MIME_TAG, kDefaultAttachmentType);
    auto* part = new QrvMimeBodyPart();
    part->addHeader("Content-Type", type.c_str());
    part->addHeader("Content-Transfer-Encoding", "base64");
    part->addHeader("Content-Disposition", ("attachment; filename=" + name).c_str());
    multipart->addPart(part);
    if (row[1].ulPropTag != PR_ATTACH_NUM) continue;
    std::unique_ptr<IAttach> attach;
    if (Failed(item->OpenAttach(row[1].l, MAPI_BEST_ACCESS, &attach)) || !attach) continue;
    std::unique_ptr<IStream> data;
    if (Failed(attach->OpenPropertyStream(PR_ATTACH_DATA_BIN, 0, MAPI_MODIFY, &data)) || !data) continue;
    STATSTG stat;
    data->Stat(&stat, STATFLAG_NONAME);
  }
}

QrvMimeBodyPart* NewBodyPart(const std::string& type, const std::string& bytes, int mode) {
  auto* part = new QrvMimeBodyPart();
  part->setBody(type.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()), mode);
  return part;
}

// Step 8: the body as a single part, an alternative pair, or a mixed multipart with the
// attachments.
void AssembleBody(IMessage* item, QrvMessage* message, const std::string& charset,
                  const std::string* plain, const std::string* html) {
  SPropValue hasAttachValue;
  bool hasAttach = HrGetOneProp(item, PR_HASATTACH, &hasAttachValue) == S_OK &&
                   hasAttachValue.ulPropTag == PR_HASATTACH && hasAttachValue.l != 0;
  std::string plainType = "text/plain", htmlType = "text/html";
  if (!charset.empty()) {
    std::string parameter = (hasAttach ? "; charset=\"" : ";charset=\"") + charset + "\"";
    plainType += parameter;
    htmlType += parameter;
  }
  const int plainMode = QrvMimeBodyPart::kBodyAuto, htmlMode = QrvMimeBodyPart::kBodyQuotedPrintable;
  if (!hasAttach) {
    if (plain && html) {
      auto* alternative = new QrvMimeMultipart("alternative");
      alternative->addPart(NewBodyPart(plainType, *plain, plainMode));
      alternative->addPart(NewBodyPart(htmlType, *html, htmlMode));
      message->setMultipart(alternative);
    } else if (plain) {
      message->setBody(plainType.c_str(), plain->data(), static_cast<int32_t>(plain->size()), plainMode);
    } else if (html) {
      message->setBody(htmlType.c_str(), html->data(), static_cast<int32_t>(html->size()), htmlMode);
    }
    return;
  }
  if (!plain && !html) return;
  auto* mixed = new QrvMimeMultipart("mixed");
  if (plain) mixed->addPart(NewBodyPart(plainType, *plain, plainMode));
  if (html) mixed->addPart(NewBodyPart(htmlType, *html, htmlMode));
  message->setMultipart(mixed);
  AddAttachments(item, mixed);
}

}  // namespace

QrvMessage* getEmailMessage(IMessage* item) {
  if (!item) return nullptr;
  std::unique_ptr<IStream> headerStream;
  HRESULT hr = item->OpenPropertyStream(PR_TRANSPORT_MESSAGE_HEADERS, 0, 0, &headerStream);
  if (Failed(hr) || !headerStream) {
    LOG_INFO("Failed to get PR_TRANSPORT_MESSAGE_HEADERS. Possibly internal Exchange message.");
    return nullptr;
  }
  std::string headers =
      StripMailHeadersLine(CutAtZero(ReadStream(headerStream.get(), kHeaderBufferStart)));
  headers += "\r\n\r\n";
  LOG_DEVINFO("PR_TRANSPORT_MESSAGE_HEADERS: %s", headers.c_str());
  auto* message = new QrvMessage(headers.data(), static_cast<int32_t>(headers.size()));

  std::string charset;
  int rtfCodePage = 0;
  ReadCodePage(item, message, &charset, &rtfCodePage);
  std::string plain, html;
  bool hasPlain = ReadPlainText(item, &plain);
  SyncRtf(item);
  bool hasHtml = ReadHtml(item, rtfCodePage, &html);
  AssembleBody(item, message, charset, hasPlain ? &plain : nullptr, hasHtml ? &html : nullptr);
  message->clearMessageText();
  return message;
}

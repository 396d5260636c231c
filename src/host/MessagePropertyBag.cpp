// Property bags and the stored message served from them.
#include "host/MessagePropertyBag.h"

#include <algorithm>
#include <cstring>

#include "platform/CompressedRtf.h"
#include "platform/MessageCodePages.h"

namespace {

// Used both when a message names no usable code page and as the second try when a string
// conversion through the message's code page fails.
constexpr int kDefaultCodePage = 1252;  // what a store assumes when a message names none

// Each UTF-16 unit becomes two bytes, low byte first, with no byte order mark or terminator: u"Ab"
// gives 41 00 62 00.
std::string ToUtf16Le(const std::u16string& text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return out;
}

// One value per requested tag, in the order asked; a missing or unconvertible property becomes a
// PT_ERROR entry and turns the result into the warning MAPI_W_ERRORS_RETURNED while every other
// value is still returned.
HRESULT GetPropsFrom(const MessagePropertyBag& bag, int codePage, const SPropTagArray& tags,
                     std::vector<SPropValue>* values) {
  if (!values) return MAPI_E_INVALID_PARAMETER;
  values->clear();
  HRESULT hr = S_OK;
  for (uint32_t tag : tags) {
    values->push_back(bag.Get(tag, codePage));
    if (values->back().IsError()) hr = MAPI_W_ERRORS_RETURNED;
  }
  return hr;
}

// Types other than binary and the two string types are refused before any lookup; the bytes from
// StreamBytes are moved into the memory stream.
HRESULT OpenStreamFrom(const MessagePropertyBag& bag, int codePage, uint32_t tag,
                       std::unique_ptr<IStream>* stream) {
  if (!stream) return MAPI_E_INVALID_PARAMETER;
  stream->reset();
  uint32_t type = PROP_TYPE(tag);
  if (type != PT_BINARY && type != PT_STRING8 && type != PT_UNICODE)
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  std::string bytes;
  if (!bag.StreamBytes(tag, codePage, &bytes)) return MAPI_E_NOT_FOUND;
  *stream = NewMemoryStream(std::move(bytes));
  return S_OK;
}

// Keeps the whole shared data plus an index, so an opened attachment stays usable after the
// StoredMessage that made it is destroyed; the index is range-checked in OpenAttach, its only
// creator, and the code page is fixed when it is opened.
class StoredAttach : public IAttach {
 public:
  StoredAttach(std::shared_ptr<StoredMessageData> data, size_t index, int codePage)
      : m_data(std::move(data)), m_index(index), m_codePage(codePage) {}
  HRESULT GetProps(const SPropTagArray& tags, uint32_t,
                   std::vector<SPropValue>* values) override {
    return GetPropsFrom(m_data->attachments[m_index], m_codePage, tags, values);
  }
  HRESULT OpenPropertyStream(uint32_t tag, uint32_t, uint32_t,
                             std::unique_ptr<IStream>* stream) override {
    return OpenStreamFrom(m_data->attachments[m_index], m_codePage, tag, stream);
  }
  HRESULT SaveChanges(uint32_t) override { return S_OK; }

 private:
  std::shared_ptr<StoredMessageData> m_data;
  size_t m_index;
  int m_codePage;
};

// A table over the attachment or recipient bags; PR_ATTACH_NUM / PR_ROWID is the row index.
class BagTable : public IMAPITable {
 public:
  BagTable(std::shared_ptr<StoredMessageData> data, bool attachments, int codePage)
      : m_data(std::move(data)), m_attachments(attachments), m_codePage(codePage) {}
  // The given list replaces the columns outright; until then a query returns only PR_ROWID.
  HRESULT SetColumns(const SPropTagArray& columns, uint32_t) override {
    m_columns = columns;
    return S_OK;
  }
  HRESULT QueryAllRows(SRowSet* rows) override {
    if (!rows) return MAPI_E_INVALID_PARAMETER;
    rows->clear();
    // The bags are read at query time, so properties set on the message data after the table was
    // opened show up in its rows.
    const auto& bags = m_attachments ? m_data->attachments : m_data->recipients;
    for (size_t i = 0; i < bags.size(); ++i) {
      SRow row;
      for (uint32_t tag : m_columns) {
        // These two columns come from the row position, never from the bag, so row i pairs with
        // OpenAttach(i).
        if (tag == PR_ATTACH_NUM || tag == PR_ROWID)
          row.push_back(SPropValue::Long(tag, static_cast<int32_t>(i)));
        else
          row.push_back(bags[i].Get(tag, m_codePage));
      }
      rows->push_back(std::move(row));
    }
    return S_OK;
  }

 private:
  std::shared_ptr<StoredMessageData> m_data;
  bool m_attachments;
  int m_codePage;
  SPropTagArray m_columns = {PR_ROWID};
};

}  // namespace

// Keyed by id alone: setting a PT_STRING8 value replaces a PT_UNICODE value stored under the same
// id.
void MessagePropertyBag::Set(SPropValue value) {
  uint32_t id = PROP_ID(value.ulPropTag);
  m_values[id] = std::move(value);
}

void MessagePropertyBag::Remove(uint32_t propId) { m_values.erase(propId); }

const SPropValue* MessagePropertyBag::FindId(uint32_t propId) const {
  auto it = m_values.find(propId);
  return it == m_values.end() ? nullptr : &it->second;
}

SPropValue MessagePropertyBag::Get(uint32_t tag, int codePage) const {
  const SPropValue* stored = FindId(PROP_ID(tag));
  if (!stored) return SPropValue::Error(tag, MAPI_E_NOT_FOUND);
  uint32_t want = PROP_TYPE(tag);
  uint32_t have = PROP_TYPE(stored->ulPropTag);
  // A PT_UNSPECIFIED request returns the value with its stored tag, so the caller sees the real
  // type.
  if (want == have || want == PT_UNSPECIFIED) return *stored;
  if (want == PT_UNICODE && have == PT_STRING8) {
    std::u16string wide;
    // The message's code page is tried first, then 1252; the Unicode value is returned whichever
    // of the two succeeds.
    MessageCodePages::ToUtf16(codePage, stored->bytes.data(), stored->bytes.size(), &wide) ||
        MessageCodePages::ToUtf16(kDefaultCodePage, stored->bytes.data(), stored->bytes.size(),
                                  &wide);
    return SPropValue::Unicode(tag, std::move(wide));
  }
  if (want == PT_STRING8 && have == PT_UNICODE) {
    std::string narrow;
    MessageCodePages::FromUtf16(codePage, stored->wide, &narrow) ||
        MessageCodePages::FromUtf16(kDefaultCodePage, stored->wide, &narrow);
    return SPropValue::String8(tag, std::move(narrow));
  }
  // Any other mismatch, such as PT_LONG asked of a string property, reads as not found.
  return SPropValue::Error(tag, MAPI_E_NOT_FOUND);
}

bool MessagePropertyBag::StreamBytes(uint32_t tag, int codePage, std::string* out) const {
  // Going through Get means a PT_UNICODE request on a stored 8-bit string is converted first and
  // then served as UTF-16LE; an error value falls to the default case.
  SPropValue value = Get(tag, codePage);
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_BINARY:
    case PT_STRING8:
      *out = std::move(value.bytes);
      return true;
    case PT_UNICODE:
      *out = ToUtf16Le(value.wide);
      return true;
    default:
      return false;
  }
}

StoredMessage::StoredMessage(StoredMessageData data)
    : m_data(std::make_shared<StoredMessageData>(std::move(data))) {}

// A PT_LONG value counts only when IconvName knows it, so an unknown number in PR_MESSAGE_CODEPAGE
// falls through to PR_INTERNET_CPID; it is recomputed on every call.
int StoredMessage::CodePage() const {
  for (uint32_t tag : {PR_MESSAGE_CODEPAGE, PR_INTERNET_CPID}) {
    const SPropValue* v = m_data->properties.FindId(PROP_ID(tag));
    if (v && PROP_TYPE(v->ulPropTag) == PT_LONG && MessageCodePages::IconvName(v->l))
      return v->l;
  }
  return kDefaultCodePage;
}

HRESULT StoredMessage::GetProps(const SPropTagArray& tags, uint32_t,
                                std::vector<SPropValue>* values) {
  return GetPropsFrom(m_data->properties, CodePage(), tags, values);
}

HRESULT StoredMessage::OpenPropertyStream(uint32_t tag, uint32_t, uint32_t,
                                          std::unique_ptr<IStream>* stream) {
  return OpenStreamFrom(m_data->properties, CodePage(), tag, stream);
}

HRESULT StoredMessage::SaveChanges(uint32_t) { return S_OK; }

HRESULT StoredMessage::OpenPropertyTable(uint32_t tag, uint32_t, uint32_t,
                                         std::unique_ptr<IMAPITable>* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  table->reset();
  // Only the attachment and recipient tables exist; the table gets the shared data, not a copy.
  if (tag != PR_MESSAGE_ATTACHMENTS && tag != PR_MESSAGE_RECIPIENTS) return MAPI_E_NO_SUPPORT;
  *table = std::make_unique<BagTable>(m_data, tag == PR_MESSAGE_ATTACHMENTS, CodePage());
  return S_OK;
}

HRESULT StoredMessage::OpenAttach(int32_t number, uint32_t, std::unique_ptr<IAttach>* attach) {
  if (!attach) return MAPI_E_INVALID_PARAMETER;
  attach->reset();
  // Attachment numbers are vector indexes, so valid numbers run from 0 to size - 1.
  if (number < 0 || static_cast<size_t>(number) >= m_data->attachments.size())
    return MAPI_E_NOT_FOUND;
  *attach = std::make_unique<StoredAttach>(m_data, static_cast<size_t>(number), CodePage());
  return S_OK;
}

// Rebuilds PR_RTF_COMPRESSED from PR_BODY_W (an 8-bit body is converted through the message's code
// page by Get) and marks PR_RTF_IN_SYNC; any other flag value is refused.
HRESULT StoredMessage::RTFSync(uint32_t flags, bool* updated) {
  if (!updated) return MAPI_E_INVALID_PARAMETER;
  *updated = false;
  if (flags != RTF_SYNC_BODY_CHANGED) return MAPI_E_NO_SUPPORT;
  SPropValue body = m_data->properties.Get(PR_BODY_W, CodePage());
  if (body.IsError()) return S_OK;  // no plain body: nothing to bring the RTF in line with
  m_data->properties.Set(
      SPropValue::Binary(PR_RTF_COMPRESSED, CompressedRtf::Compress(PlainTextToRtf(body.wide))));
  m_data->properties.Set(SPropValue::Bool(PR_RTF_IN_SYNC, true));
  *updated = true;
  return S_OK;
}

std::string PlainTextToRtf(const std::u16string& text) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                    "\r\n\\uc1\\pard\\plain\\f0\\fs20 ";
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // CR is dropped and LF becomes \par, so CRLF and bare LF both give one paragraph break;
    // control characters other than tab and LF are dropped.
    if (c == u'\r') continue;
    if (c == u'\n') {
      rtf += "\\par\r\n";
    } else if (c == u'\t') {
      rtf += "\\tab ";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      rtf += '\\';
      rtf += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      rtf += static_cast<char>(c);
    } else if (c >= 0x80) {
      rtf += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
  // The last line always gets a closing \par, even for an empty body.
  rtf += "\\par\r\n}";
  return rtf;
}

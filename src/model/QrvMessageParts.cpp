// QrvMessage: attachment and inline-part lists and their contents.
//
// Both lists come from one pre-order walk over the leaves of the tree; each list keeps at
// most kMaxListedParts leaves, so a message of many tiny parts cannot grow them without
// bound. Entry i of every per-list view (names, Content-IDs, contents, lengths) belongs to
// the same part.
#include <cstdlib>
#include <cstring>

#include "model/AsciiClass.h"
#include "model/MimeText.h"
#include "model/QrvMessage.h"
#include "model/TransferEncodings.h"

namespace {

constexpr size_t kMaxListedParts = 1000;  // leaves remembered per list

// True when name equals the field name lower, ignoring ASCII case (its length is known at
// compile time: no strlen).
template <size_t N>
bool NameIs(const QrvString& name, const char (&lower)[N]) {
  return name.EqualsNoCase(lower, static_cast<int32_t>(N - 1));
}

bool StartsWithAny(const QrvString& value, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    if (mimetext::StartsWithNoCase(value, prefix)) return true;
  return false;
}

// Removes one surrounding pair of double quotes: only when the name both begins and ends
// with one. An unclosed quote or a quote followed by more text stays as it is.
void StripOneQuotePair(QrvString& name) {
  if (name.Length() < 2 || !name.StartsWithChar('"') || !name.EndsWith("\"")) return;
  name.Erase(name.Length() - 1, 1);
  name.Erase(0, 1);
}

// The text after needle in value (from its first occurrence), cut at ';' when asked. The
// name is sent in clear in the report, so nothing is trimmed: only the quote pair goes.
QrvString After(const QrvString& value, const char* needle, bool cutAtSemicolon) {
  const int32_t at = mimetext::Find(value, needle);
  QrvString name;
  if (at < 0) return name;
  const int32_t start = at + static_cast<int32_t>(std::strlen(needle));
  int32_t end = value.Length();
  if (cutAtSemicolon) {
    const int32_t semicolon = value.Find(';', start);
    if (semicolon >= 0) end = semicolon;
  }
  value.Substring(name, start, end - start);
  StripOneQuotePair(name);
  return name;
}

// The attachment name of a leaf, decided by its first qualifying field; false if none.
bool AttachmentName(const QrvMimeBodyPart& part, QrvString& name) {
  for (int32_t i = 0; i < part.getHeaderCount(); ++i) {
    const QrvString& field = *part.getHeaderName(i);
    const QrvString& value = *part.getHeaderValue(i);
    if (NameIs(field, "content-disposition") && mimetext::Find(value, "attachment") >= 0 &&
        mimetext::Find(value, "filename=") >= 0) {
      name = After(value, "filename=", true);
      return true;
    }
    if (NameIs(field, "content-type") &&
        StartsWithAny(value, {"application/", "audio/", "text/", "video/"}) &&
        mimetext::Find(value, "name=") >= 0) {
      name = After(value, "name=", true);
      return true;
    }
  }
  return false;
}

// The inline name of a leaf with a Content-ID or an inline disposition; false when the
// leaf is not an inline part (or its first disposition/type field excludes it).
bool InlineName(const QrvMimeBodyPart& part, QrvString& name) {
  bool qualifies = false;
  for (int32_t i = 0; i < part.getHeaderCount() && !qualifies; ++i) {
    const QrvString& field = *part.getHeaderName(i);
    qualifies = NameIs(field, "content-id") ||
                (NameIs(field, "content-disposition") &&
                 mimetext::Find(*part.getHeaderValue(i), "inline") >= 0);
  }
  if (!qualifies) return false;
  bool supplied = false;
  for (int32_t i = 0; i < part.getHeaderCount(); ++i) {
    const QrvString& field = *part.getHeaderName(i);
    const QrvString& value = *part.getHeaderValue(i);
    const bool disposition = NameIs(field, "content-disposition");
    if (!disposition && !NameIs(field, "content-type")) continue;
    if (disposition ? mimetext::Find(value, "attachment") >= 0
                    : StartsWithAny(value, {"application/", "audio/", "video/"}))
      return false;
    if (mimetext::Find(value, "name=") >= 0) {
      name = After(value, "name=", false);
      supplied = true;
    }
    break;
  }
  for (int32_t i = 0; i < part.getHeaderCount() && !supplied; ++i) {
    if (mimetext::Find(*part.getHeaderValue(i), "name=") >= 0) {
      name = After(*part.getHeaderValue(i), "name=", false);
      supplied = true;
    }
  }
  if (!supplied) name.Assign("noname");
  return true;
}

QrvString* ContentIdOf(const QrvMimeBodyPart& part) {
  QrvString* id = new QrvString();
  const QrvString* value = part.getContentId();
  if (value == nullptr) return id;
  id->Assign(*value);
  if (id->StartsWithChar('<')) id->Erase(0, 1);
  if (id->EndsWith(">") && id->Length() > 0) id->Erase(id->Length() - 1, 1);
  return id;
}

// Pre-order over the leaves; the tree depth is bounded, so the recursion is too.
template <class Fn>
void ForEachLeaf(QrvMimeBodyPart* part, Fn& fn) {
  QrvMimeMultipart* multipart = part->getMultipart();
  if (multipart == nullptr) {
    fn(part);
    return;
  }
  for (int32_t i = 0; i < multipart->getPartCount(); ++i) ForEachLeaf(multipart->getPart(i), fn);
}

char* CopyBlock(const char* bytes, int32_t length) {
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (block == nullptr) return nullptr;
  if (length > 0) std::memcpy(block, bytes, static_cast<size_t>(length));
  block[length] = '\0';
  return block;
}

}  // namespace

void QrvMessage::collectParts() {
  if (m_partsDone) return;
  m_partsDone = true;
  auto visit = [this](QrvMimeBodyPart* leaf) {
    QrvString name;
    if (m_attachParts.size() < kMaxListedParts && AttachmentName(*leaf, name)) {
      m_attachParts.push_back(leaf);
      m_attachNames.Push(new QrvString(name));
      m_attachContentIds.Push(ContentIdOf(*leaf));
    }
    if (m_inlineParts.size() < kMaxListedParts && InlineName(*leaf, name)) {
      m_inlineParts.push_back(leaf);
      m_inlineNames.Push(new QrvString(name));
      m_inlineContentIds.Push(ContentIdOf(*leaf));
    }
  };
  ForEachLeaf(this, visit);
}

const QrvStringVector& QrvMessage::getAttachmentNames() { collectParts(); return m_attachNames; }
const QrvStringVector& QrvMessage::getAttachmentContentIds() { collectParts(); return m_attachContentIds; }
const QrvStringVector& QrvMessage::getInlineNames() { collectParts(); return m_inlineNames; }
const QrvStringVector& QrvMessage::getInlineContentIds() { collectParts(); return m_inlineContentIds; }
int32_t QrvMessage::getAttachmentCount() { return getAttachmentNames().Count(); }
int32_t QrvMessage::getInlineCount() { return getInlineNames().Count(); }

// Base64 parts are decoded; 7bit, 8bit (attachments only) and quoted-printable parts are
// copied as they are; any other transfer encoding gives an empty entry.
void QrvMessage::computeContents(bool attachments) {
  collectParts();
  std::vector<QrvMimeBodyPart*>& parts = attachments ? m_attachParts : m_inlineParts;
  QrvPtrVector& contents = attachments ? m_attachContents : m_inlineContents;
  QrvStringVector& lengths = attachments ? m_attachLengths : m_inlineLengths;
  for (QrvMimeBodyPart* part : parts) {
    const QrvString* encoding = part->getTransferEncoding();
    const QrvString* body = part->getBody();
    QrvString content;
    if (encoding != nullptr && body != nullptr) {
      if (encoding->EqualsNoCase("base64")) {
        Utils::base64Decode(body->CStr(), body->Length(), &content);
      } else if (encoding->EqualsNoCase("7bit") || encoding->EqualsNoCase("quoted-printable") ||
                 (attachments && encoding->EqualsNoCase("8bit"))) {
        content.Assign(*body);
      }
    }
    char* block = CopyBlock(content.CStr(), content.Length());
    contents.Push(block);
    QrvString* length = new QrvString();
    length->AssignInt(block == nullptr ? 0 : content.Length());
    lengths.Push(length);
  }
}

static const char* ContentAt(QrvPtrVector& contents, QrvStringVector& lengths, int32_t i,
                             int32_t* outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (i < 0 || i >= contents.Count()) return nullptr;
  const char* block = static_cast<const char*>(contents.At(i));
  if (outLength != nullptr && block != nullptr) *outLength = lengths.At(i)->ToInt(0);
  return block;
}

const char* QrvMessage::getAttachmentContent(int32_t i, int32_t* outLength) {
  if (!m_attachContentsDone) {
    m_attachContentsDone = true;
    computeContents(true);
  }
  return ContentAt(m_attachContents, m_attachLengths, i, outLength);
}

const char* QrvMessage::getInlineContent(int32_t i, int32_t* outLength) {
  if (!m_inlineContentsDone) {
    m_inlineContentsDone = true;
    computeContents(false);
  }
  return ContentAt(m_inlineContents, m_inlineLengths, i, outLength);
}

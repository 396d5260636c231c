#include "model/QrvMimeMultipart.h"

#include "model/QrvMimeBodyPart.h"

QrvMimeMultipart::QrvMimeMultipart(const char* subtype) {
  m_contentType.Append("multipart/");
  m_contentType.Append(subtype == nullptr ? "mixed" : subtype);
}

QrvMimeMultipart::QrvMimeMultipart(QrvMimeBodyPart* owner, const char* contentType,
                                   const char* text, int32_t length)
    : m_owner(owner), m_contentType(contentType), m_needsParse(true) {
  if (text != nullptr && length > 0) m_rawText.Assign(text, length);
}

QrvMimeMultipart::~QrvMimeMultipart() = default;

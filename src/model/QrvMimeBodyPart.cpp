#include "model/QrvMimeBodyPart.h"

#include "model/QrvMimeMultipart.h"

QrvHeaderVector::~QrvHeaderVector() { DeleteAll(); }
void QrvHeaderVector::DeleteItem(void* item) { delete static_cast<QrvHeader*>(item); }
QrvMimeBodyPartVector::~QrvMimeBodyPartVector() { DeleteAll(); }
void QrvMimeBodyPartVector::DeleteItem(void* item) { delete static_cast<QrvMimeBodyPart*>(item); }

QrvMimeBodyPart::QrvMimeBodyPart() = default;

QrvMimeBodyPart::QrvMimeBodyPart(const char* text, int32_t length) { parse(text, length); }

QrvMimeBodyPart::~QrvMimeBodyPart() { discardBody(); }

void QrvMimeBodyPart::discardBody() {
  delete m_body;
  m_body = nullptr;
  delete m_decodedBody;
  m_decodedBody = nullptr;
  delete m_multipart;
  m_multipart = nullptr;
}

void QrvMimeBodyPart::parse(const char* text, int32_t length) {
  // Interim: everything is body until the header splitter lands.
  if (text == nullptr || length < 0) length = 0;
  m_body = new QrvString(text == nullptr ? "" : text, length);
}

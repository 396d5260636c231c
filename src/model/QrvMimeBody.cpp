// QrvMimeBodyPart: the body (raw, decoded, built), serialisation and the charset choice.
#include <cstdlib>

#include "model/AsciiClass.h"
#include "model/MimeText.h"
#include "model/QrvCharsetGuess.h"
#include "model/QrvMimeBodyPart.h"
#include "model/QrvMimeMultipart.h"
#include "model/TransferEncodings.h"

namespace {

constexpr int32_t kMaxPlainLine = 999;  // longer lines need a transfer encoding (SMTP limit)

// True when the bytes cannot travel as they are: a control byte other than CR and LF (TAB
// included), a byte of 0x7F or above, or a line longer than kMaxPlainLine bytes.
bool NeedsEncoding(const char* bytes, int32_t length) {
  int32_t line = 0;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      line = 0;
      continue;
    }
    if (c < 0x20 || c >= 0x7F) return true;
    if (++line > kMaxPlainLine) return true;
  }
  return false;
}

bool IsCharsetByte(char c) {
  return ascii::IsLower(c) || ascii::IsDigit(c) || c == '-' || c == '_';
}

}  // namespace

const QrvString* QrvMimeBodyPart::getDecodedBody() {
  if (m_decodedBody != nullptr) return m_decodedBody;
  if (m_multipart != nullptr || m_body == nullptr) return nullptr;
  QrvString* decoded = new QrvString();
  const QrvString* encoding = getTransferEncoding();
  if (encoding != nullptr && encoding->EqualsNoCase("base64")) {
    Utils::base64Decode(m_body->CStr(), m_body->Length(), decoded);
  } else if (encoding != nullptr && encoding->EqualsNoCase("quoted-printable")) {
    mimetext::DecodeQuotedPrintable(m_body->CStr(), m_body->Length(), *decoded);
  } else {
    decoded->Assign(*m_body);
  }
  m_decodedBody = decoded;
  return m_decodedBody;
}

QrvString* QrvMimeBodyPart::getBodyText() {
  if (m_multipart != nullptr) {
    QrvString* text = new QrvString();
    m_multipart->writeTo(*text);
    return text;
  }
  return m_body == nullptr ? nullptr : new QrvString(*m_body);
}

void QrvMimeBodyPart::setMultipart(QrvMimeMultipart* multipart) {
  if (multipart == m_multipart) return;
  delete m_multipart;
  m_multipart = multipart;
  if (multipart == nullptr) return;
  multipart->setOwner(this);
  setHeader("Mime-Version", "1.0");
}

void QrvMimeBodyPart::setBody(const char* contentType, const char* bytes, int32_t length,
                              int mode) {
  discardBody();
  setHeader("Content-Type", contentType != nullptr ? contentType : "application/binary");
  m_body = new QrvString();
  if (bytes == nullptr || length < 0) length = 0;
  if (bytes == nullptr) bytes = "";
  if (mode == kBodyAuto) {
    if (!NeedsEncoding(bytes, length)) {
      mode = kBodyAsIs;
    } else {
      mode = isContentType("text/*") ? kBodyQuotedPrintable : kBodyBase64;
    }
  }
  if (mode == kBodyQuotedPrintable) {
    setHeader("Content-Transfer-Encoding", "quoted-printable");
    Utils::quotedPrintableEncode(bytes, length, m_body);
  } else if (mode == kBodyBase64) {
    setHeader("Content-Transfer-Encoding", "base64");
    Utils::base64Encode(bytes, length, m_body);
  } else {
    removeHeader("Content-Transfer-Encoding");
    m_body->Assign(bytes, length);
  }
  setHeader("Mime-Version", "1.0");
  // A charset chosen for the old body does not describe the new one.
  m_charsetDone = false;
  m_charset.Clear();
  m_declaredCharset.Clear();
  m_guessedCharset.Clear();
}

void QrvMimeBodyPart::writeTo(QrvString& out) {
  writeHeaders(out);
  out.Append("\r\n");
  if (m_multipart != nullptr) {
    m_multipart->writeTo(out);
  } else if (m_body != nullptr) {
    out.Append(*m_body);
  }
}

// Declared: the "charset=" run of letters, digits, '-' and '_' of the Content-Type value.
// Guessed: a CJK charset when the first bytes are mostly 8-bit and convert to common CJK
// characters. Chosen: the declared one when it says more than "iso-8859-1" / "us-ascii",
// or when there is no guess; otherwise the guess.
void QrvMimeBodyPart::computeCharsets() {
  m_charsetDone = true;
  m_declaredCharset.Clear();
  m_guessedCharset.Clear();
  m_guessDone = false;  // the guess is made when the choice needs it, or when asked for
  m_charset.Clear();
  const QrvString* decoded = getDecodedBody();
  if (decoded == nullptr) return;
  const QrvString* type = getHeader("content-type");
  if (type != nullptr) {
    const QrvString lower = type->ToLowerCopy();
    int32_t i = mimetext::Find(lower, "charset=");
    if (i >= 0) {
      i += 8;
      while (i < lower.Length() && ascii::IsMailBlank(lower.CharAt(i))) ++i;
      if (lower.CharAt(i) == '"') ++i;
      int32_t end = i;
      while (end < lower.Length() && IsCharsetByte(lower.CharAt(end))) ++end;
      lower.Substring(m_declaredCharset, i, end - i);
    }
  }
  const bool declaredSaysMore = m_declaredCharset.Length() > 1 &&
                                !m_declaredCharset.Equals("iso-8859-1") &&
                                !m_declaredCharset.Equals("us-ascii");
  if (declaredSaysMore || guessCharset().IsEmpty()) {
    m_charset.Assign(m_declaredCharset);
  } else {
    m_charset.Assign(m_guessedCharset);
  }
}

const QrvString& QrvMimeBodyPart::guessCharset() {
  if (m_guessDone) return m_guessedCharset;
  m_guessDone = true;
  const QrvString* decoded = getDecodedBody();
  if (decoded != nullptr) QrvGuessCjkCharset(decoded->CStr(), decoded->Length(), m_guessedCharset);
  return m_guessedCharset;
}

const QrvString& QrvMimeBodyPart::getCharset() {
  if (!m_charsetDone) computeCharsets();
  return m_charset;
}

const QrvString& QrvMimeBodyPart::getDeclaredCharset() {
  if (!m_charsetDone) computeCharsets();
  return m_declaredCharset;
}

const QrvString& QrvMimeBodyPart::getGuessedCharset() {
  if (!m_charsetDone) computeCharsets();
  return guessCharset();
}

bool QrvMimeBodyPart::hasNoDeclaredCharset() { return getDeclaredCharset().IsEmpty(); }

bool QrvMimeBodyPart::charsetWasOverridden() {
  const QrvString& declared = getDeclaredCharset();
  return !declared.IsEmpty() && !declared.Equals(getCharset());
}

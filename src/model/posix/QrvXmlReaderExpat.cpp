// QrvXmlReader through expat (the Windows build has its twin in windows/).
//
// Bounds: expat checks well-formedness, never loads an external entity (no handler is set
// for them) and its amplification guard stops entity expansion attacks.
#include <expat.h>

#include "model/QrvXmlReader.h"

// Keeps the handler and the encoding name together so the static expat callbacks can reach the
// handler through the user-data pointer, and so Reset can reinitialise the parser with the same
// encoding.
struct QrvXmlReader::Impl {
  QrvXmlHandler* handler = nullptr;
  const char* encoding = nullptr;
  XML_Parser parser = nullptr;

  static void XMLCALL Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Impl*>(user)->handler->OnXmlStart(name, attributes);
  }
  static void XMLCALL End(void* user, const XML_Char* name) {
    static_cast<Impl*>(user)->handler->OnXmlEnd(name);
  }
  static void XMLCALL Text(void* user, const XML_Char* text, int length) {
    static_cast<Impl*>(user)->handler->OnXmlText(text, length);
  }

  // Must run after creation and again after every reset, because XML_ParserReset clears the
  // handlers set on the parser.
  void SetHandlers() {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Text);
  }
};

QrvXmlReader::QrvXmlReader(QrvXmlHandler* handler, const char* encoding)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->handler = handler;
  m_impl->encoding = encoding;
  // A null parser leaves the reader unusable: every method checks for it, and Ok reports it.
  m_impl->parser = XML_ParserCreate(encoding);
  if (m_impl->parser != nullptr) m_impl->SetHandlers();
}

QrvXmlReader::~QrvXmlReader() {
  if (m_impl->parser != nullptr) XML_ParserFree(m_impl->parser);
}

bool QrvXmlReader::Ok() const { return m_impl->parser != nullptr; }

bool QrvXmlReader::Feed(const char* bytes, int32_t length, bool final) {
  if (m_impl->parser == nullptr) return false;
  if (bytes == nullptr || length < 0) length = 0;
  // An empty or invalid chunk is passed as a null buffer of length 0, which with final set still
  // ends the document.
  return XML_Parse(m_impl->parser, length > 0 ? bytes : nullptr, length,
                   final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
}

void QrvXmlReader::Stop() {
  // XML_FALSE makes the stop an abort rather than a resumable suspend; Stopped recognises it by
  // XML_ERROR_ABORTED.
  if (m_impl->parser != nullptr) XML_StopParser(m_impl->parser, XML_FALSE);
}

bool QrvXmlReader::Reset() {
  if (m_impl->parser == nullptr) return false;
  if (XML_ParserReset(m_impl->parser, m_impl->encoding) != XML_TRUE) return false;
  m_impl->SetHandlers();
  return true;
}

bool QrvXmlReader::Failed() const {
  return m_impl->parser == nullptr || XML_GetErrorCode(m_impl->parser) != XML_ERROR_NONE;
}

bool QrvXmlReader::Stopped() const {
  return m_impl->parser != nullptr && XML_GetErrorCode(m_impl->parser) == XML_ERROR_ABORTED;
}

int32_t QrvXmlReader::ErrorLine() const {
  // Expat reports where parsing stopped, so after a failed Feed this is the position of the error.
  return m_impl->parser ? static_cast<int32_t>(XML_GetCurrentLineNumber(m_impl->parser)) : 0;
}

int32_t QrvXmlReader::ErrorColumn() const {
  return m_impl->parser ? static_cast<int32_t>(XML_GetCurrentColumnNumber(m_impl->parser)) : 0;
}

const char* QrvXmlReader::ErrorText() const {
  if (m_impl->parser == nullptr) return "out of memory";
  const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(m_impl->parser));
  // A code without text gives an empty string rather than null.
  return text != nullptr ? text : "";
}

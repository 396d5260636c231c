#include "model/QrvMessage.h"

#include "thumbprints/HtmlTextRenderer.h"
#include "thumbprints/MessageThumbprints.h"

struct QrvMessage::PartList {};

QrvMessage::QrvMessage() = default;

QrvMessage::QrvMessage(const char* text, int32_t length) {
  if (text == nullptr || length < 0) return;
  m_messageText.Assign(text, length);
  m_messageTextDone = true;
  parse(text, length);
}

QrvMessage::~QrvMessage() = default;

QrvStringMap* QrvMessage::getThumbprints(MessageThumbprints* engine, int language, bool profile) {
  if (m_thumbprints.IsEmpty() && engine != nullptr)
    engine->ComputeThumbprints(this, &m_thumbprints, language, profile);
  return &m_thumbprints;
}

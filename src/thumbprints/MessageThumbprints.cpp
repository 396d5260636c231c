// Placeholder engine until the thumbprint computation lands: initialises, adds nothing.
#include "thumbprints/MessageThumbprints.h"

MessageThumbprints::MessageThumbprints() = default;
MessageThumbprints::~MessageThumbprints() = default;

bool MessageThumbprints::Initialize(QrvShimServices* hostServices) {
  if (hostServices == nullptr) return false;
  m_services = hostServices;
  m_initialized = true;
  return true;
}

bool MessageThumbprints::ComputeThumbprints(QrvMessage* message, QrvStringMap* table, int, bool) {
  return m_initialized && message != nullptr && table != nullptr;
}

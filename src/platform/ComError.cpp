#include "platform/ComError.h"

#include <cstdio>

namespace {

struct KnownError {
  HRESULT hr;
  const char* message;
};

// The platform's message texts of the HRESULTs the host objects raise.
constexpr KnownError kKnownErrors[] = {
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "Access is denied."},
    {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
};

}  // namespace

ComError::ComError(HRESULT hr) : m_hr(hr), m_message(MessageFor(hr)) {}

ComError::ComError(HRESULT hr, std::optional<std::string> source,
                   std::optional<std::string> description)
    : m_hr(hr),
      m_source(std::move(source)),
      m_description(std::move(description)),
      m_message(MessageFor(hr)) {}

std::string ComError::MessageFor(HRESULT hr) {
  for (const KnownError& known : kKnownErrors)
    if (known.hr == hr) return known.message;
  char text[40];
  std::snprintf(text, sizeof text, "Unknown error 0x%0X", static_cast<uint32_t>(hr));
  return text;
}

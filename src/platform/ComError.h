// HRESULTs and the error the host's component objects raise.
//
// HRESULT values are 32-bit signed with the platform's published numbers; negative means
// failure. The constants are macros guarded by #ifndef, as the platform headers define
// them, so every header of ours that declares one agrees on it.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "platform/HResult.h"

// A failed call on a host object: the HRESULT, the source and description the object gave
// (either may be missing) and the system's message text for the HRESULT.
class ComError : public std::exception {
 public:
  // An error without error information (source and description missing).
  explicit ComError(HRESULT hr);
  ComError(HRESULT hr, std::optional<std::string> source, std::optional<std::string> description);

  HRESULT Error() const { return m_hr; }
  const char* Source() const { return m_source ? m_source->c_str() : nullptr; }
  const char* Description() const { return m_description ? m_description->c_str() : nullptr; }
  // The system message for the HRESULT ("Invalid pointer"), or "Unknown error 0x8004FFFF".
  const char* ErrorMessage() const { return m_message.c_str(); }
  const char* what() const noexcept override { return m_message.c_str(); }

  // The message text of an HRESULT.
  static std::string MessageFor(HRESULT hr);

 private:
  HRESULT m_hr;
  std::optional<std::string> m_source;
  std::optional<std::string> m_description;
  std::string m_message;
};

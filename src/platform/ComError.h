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

using HRESULT = int32_t;

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003)
#endif
#ifndef E_ABORT
#define E_ABORT ((HRESULT)0x80004004)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005)
#endif
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#endif
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057)
#endif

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

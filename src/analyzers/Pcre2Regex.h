// Perl-compatible regular expressions through PCRE2: compiled without option flags,
// searched unanchored, first match only, numbered captures. The compiled code and the match
// data are owned by the object (RAII); a compiled expression is read-only and may be
// searched from several threads at once (each search uses its own match data).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/QrvString.h"

class Pcre2Regex {
 public:
  // Compiles pattern (its whole length; an empty pattern compiles and matches everywhere
  // with no capture group). IsValid() tells whether it compiled; Error() says why not.
  explicit Pcre2Regex(const QrvString& pattern);
  ~Pcre2Regex();
  Pcre2Regex(const Pcre2Regex&) = delete;
  Pcre2Regex& operator=(const Pcre2Regex&) = delete;

  bool IsValid() const { return m_code != nullptr; }
  const std::string& Error() const { return m_error; }
  int32_t CaptureCount() const { return m_captureCount; }

  // Searches subject for the first match. On a match, captures receives one text per
  // capture group, numbered from 1 in the order of their opening parentheses (captures[0]
  // is group 1); a group that did not take part gives an empty text. False for no match,
  // an invalid expression, or a search that hit the engine's limits.
  bool Search(const QrvString& subject, std::vector<QrvString>& captures) const;

 private:
  struct Code;  // the compiled pcre2_code
  Code* m_code = nullptr;
  int32_t m_captureCount = 0;
  std::string m_error;
};

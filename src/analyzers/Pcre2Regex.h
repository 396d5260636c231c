// Perl-compatible regular expressions: compiled without option flags, searched unanchored,
// first match only, numbered captures. PCRE2 in the POSIX build (posix/Pcre2Regex.cpp); the
// Windows build has no PCRE2 and reads the same expressions as the C++ library's ECMAScript
// expressions (windows/Pcre2RegexStd.cpp), which take the plain syntax of the URL templates
// (groups, alternatives, classes, escapes, greedy and lazy quantifiers, ^ and $) with the
// same results but not the rest of PCRE's: lookbehind, atomic groups, possessive
// quantifiers, named groups, inline options such as (?i), back-references, \A \z \Z \G
// \K \h \R, \p{...}, \Q...\E, recursion, conditionals and comments are refused as
// invalid there; '.' does not match a carriage return there, and '$' matches only at the
// very end (PCRE's also before a final newline).
// The compiled code is owned by the object (RAII); a compiled expression is read-only and
// may be searched from several threads at once (each search uses its own match data).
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
  struct Code;  // the compiled expression of the build's engine
  Code* m_code = nullptr;
  int32_t m_captureCount = 0;
  std::string m_error;
};

// The template expressions through the C++ library's regular expressions (ECMAScript), for
// the Windows build, which has no PCRE2; the POSIX build's twin is posix/Pcre2Regex.cpp.
//
// Hostile subjects: the library's default engine backtracks by recursion, one level per
// character, which a long subject would turn into a stack overflow; the expressions are
// therefore run on its polynomial engine (a library extension that steps over the subject
// with a set of states, no recursion per character and no exponential backtracking), which
// takes every expression but back-references. Any error the library raises while compiling
// or searching makes the expression invalid or the search fail.
#include <regex>

#include "analyzers/Pcre2Regex.h"

struct Pcre2Regex::Code {
  std::regex expression;
};

Pcre2Regex::Pcre2Regex(const QrvString& pattern) {
  try {
    auto code = std::make_unique<Code>();
    code->expression.assign(pattern.CStr(), static_cast<size_t>(pattern.Length()),
                            std::regex::ECMAScript | std::regex_constants::__polynomial);
    m_captureCount = static_cast<int32_t>(code->expression.mark_count());
    m_code = code.release();
  } catch (const std::regex_error& e) {
    m_error = e.what();
  } catch (const std::bad_alloc&) {
    m_error = "out of memory";
  }
}

Pcre2Regex::~Pcre2Regex() { delete m_code; }

bool Pcre2Regex::Search(const QrvString& subject, std::vector<QrvString>& captures) const {
  captures.clear();
  if (m_code == nullptr) return false;
  std::cmatch match;
  try {
    if (!std::regex_search(subject.CStr(), subject.CStr() + subject.Length(), match,
                           m_code->expression))
      return false;
  } catch (const std::exception&) {
    return false;  // the library's own limits
  }
  for (int32_t group = 1; group <= m_captureCount; ++group) {
    const auto& sub = match[static_cast<size_t>(group)];
    if (!sub.matched)
      captures.emplace_back();
    else
      captures.emplace_back(sub.first, static_cast<int32_t>(sub.length()));
  }
  return true;
}

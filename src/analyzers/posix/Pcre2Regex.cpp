/*
 * Compiles one pattern with PCRE2 when constructed, keeping either the compiled code and its
 * capture-group count or an error text with the failing offset. Search runs an unanchored match
 * from offset 0 under fixed match and depth limits, then returns one string per capture group.
 * Each call builds its own match data and context and only reads the compiled code, so several
 * threads may search with one object.
 */
#include "analyzers/Pcre2Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

constexpr uint32_t kMatchLimit = 1000000;    // bounds backtracking on hostile subjects
constexpr uint32_t kDepthLimit = 10000;      // bounds the engine's recursion memory

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

}  // namespace

// Owns the compiled pattern; m_code stays null when compilation fails, and Search and the
// destructor both check for that.
struct Pcre2Regex::Code {
  pcre2_code* code;
};

Pcre2Regex::Pcre2Regex(const QrvString& pattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.CStr()),
                    static_cast<PCRE2_SIZE>(pattern.Length()), 0, &errorCode, &errorOffset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    m_error = std::string(reinterpret_cast<const char*>(message)) + " at offset " +
              std::to_string(errorOffset);
    return;
  }
  // The count lets Search emit exactly one string per group, whether or not that group took part.
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  m_captureCount = static_cast<int32_t>(captures);
  m_code = new Code{code};
}

Pcre2Regex::~Pcre2Regex() {
  if (m_code != nullptr) pcre2_code_free(m_code->code);
  delete m_code;
}

bool Pcre2Regex::Search(const QrvString& subject, std::vector<QrvString>& captures) const {
  captures.clear();
  if (m_code == nullptr) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(m_code->code, nullptr));
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(
      pcre2_match_context_create(nullptr));
  if (data == nullptr || context == nullptr) return false;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);

  const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.CStr()),
                             static_cast<PCRE2_SIZE>(subject.Length()), 0, 0, data.get(),
                             context.get());
  // A reached limit is treated the same as no match.
  if (rc < 0) return false;  // no match, or a limit was reached
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  for (int32_t group = 1; group <= m_captureCount; ++group) {
    const PCRE2_SIZE start = ovector[2 * group], end = ovector[2 * group + 1];
    // rc is one more than the highest group that was set. For "(a)|(b)" matching "a", rc is 2, so
    // group 2 gives an empty string.
    if (group >= rc || start == PCRE2_UNSET || end < start)
      captures.emplace_back();
    else
      captures.emplace_back(subject.CStr() + start, static_cast<int32_t>(end - start));
  }
  return true;
}

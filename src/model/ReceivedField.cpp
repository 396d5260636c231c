// The Received trace field: its clauses (from, by, via, with, id, for) and the details of
// the sending host (IP address, HELO name, domain).
//
// Hostile input: the tokenizer makes one pass (comments nest through a counter, every
// construct stops at the end of the text), and each token is analysed a bounded number of
// times, so the work is linear in the value.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "model/HeaderFields.h"
#include "model/AsciiClass.h"
#include "model/QrvHashTable.h"

namespace {

constexpr size_t kMaxKeyLength = 1023;  // keys built from a clause name are cut here

enum class TokenKind { kWord, kQuoted, kComment, kAngle, kSquare, kSpecial };

struct Token {
  TokenKind kind;
  std::string text;
};


constexpr uint64_t kMaxPart = 0xFFFFFFFFu;  // a part beyond 32 bits is refused outright
constexpr int kNotADigit = 99;               // above every base

// One number of an address, written as in C (0x... hex, 0... octal, else decimal), from
// *p on; false when there is no digit or the value exceeds 32 bits. Digits past a part's
// base end it, as the C library's strtoul does.
bool ReadAddressPart(const char*& p, uint64_t* value) {
  if (!ascii::IsDigit(*p)) return false;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && ascii::IsHexDigit(p[2])) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  uint64_t v = 0;
  bool overflow = false;
  for (;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const int digit = ascii::IsDigit(c)      ? c - '0'
                      : ascii::IsHexDigit(c) ? (c | 0x20) - 'a' + 10
                                             : kNotADigit;
    if (digit >= base) break;
    v = v * base + digit;
    if (v > kMaxPart) {
      overflow = true;
      v = kMaxPart + 1;
    }
  }
  *value = v;
  return !overflow;
}

// The address forms the C library's inet_addr takes: one to four parts separated by dots,
// the last filling the bytes that remain (a.b.c.d, a.b.c with c in 16 bits, a.b with b in
// 24 bits, a alone in 32 bits), optionally followed by white space and anything after it.
// The broadcast address 255.255.255.255 is indistinguishable from inet_addr's failure value
// and is not an address here either.
bool IsValidIpv4(const std::string& text) {
  static constexpr uint64_t kLastPartMax[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  const char* p = text.c_str();
  uint64_t address = 0;
  int parts = 0;
  uint64_t value = 0;
  for (;;) {
    if (!ReadAddressPart(p, &value)) return false;
    if (*p != '.') break;
    if (parts > 2 || value > 0xFF) return false;
    address |= value << (8 * (3 - parts));
    ++parts;
    ++p;
  }
  if (*p != '\0' && !ascii::IsCBlank(*p)) return false;
  if (value > kLastPartMax[parts]) return false;
  return (address | value) != 0xFFFFFFFFu;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

class ReceivedParser {
 public:
  ReceivedParser(const char* value, bool strict, QrvStringMap* out)
      : m_p(value), m_n(static_cast<int32_t>(std::strlen(value))), m_strict(strict), m_out(out) {}

  void Run() {
    std::string clause;
    bool expectValue = false;
    Token token;
    while (Next(token)) {
      if (token.kind == TokenKind::kSpecial && token.text == ";") {
        while (m_i < m_n && ascii::IsMailBlank(m_p[m_i])) ++m_i;
        m_out->Set("date", std::string(m_p + m_i, m_n - m_i).c_str());
        return;
      }
      if (expectValue) {
        expectValue = false;
        Set(clause, token.text);
        if (clause == "from" && !token.text.empty() &&
            std::isdigit(static_cast<unsigned char>(token.text[0])) && IsValidIpv4(token.text))
          Set("from.ip", token.text);
        continue;
      }
      switch (token.kind) {
        case TokenKind::kWord:
          clause = ClauseOf(token.text);
          expectValue = !clause.empty();
          break;
        case TokenKind::kComment:
          OnComment(clause, token.text);
          break;
        case TokenKind::kSquare:
          if (clause == "from") HostDetails("[" + token.text + "]", true);
          break;
        default:
          break;
      }
    }
  }

 private:
  static std::string ClauseOf(const std::string& word) {
    static constexpr const char* kClauses[] = {"from", "by", "via", "with", "id", "for"};
    for (const char* clause : kClauses)
      if (strcasecmp(word.c_str(), clause) == 0) return clause;
    return std::string();
  }

  void Set(const std::string& key, const std::string& value) {
    m_out->Set(key.substr(0, kMaxKeyLength).c_str(), value.c_str());
  }

  std::string Get(const char* key) const {
    const char* value = m_out->Get(key);
    return value == nullptr ? std::string() : std::string(value);
  }

  bool Next(Token& token) {
    while (m_i < m_n && ascii::IsMailBlank(m_p[m_i])) ++m_i;
    if (m_i >= m_n) return false;
    const char c = m_p[m_i];
    token.text.clear();
    if (c == '"') return Delimited(token, TokenKind::kQuoted, '"');
    if (c == '<') return Delimited(token, TokenKind::kAngle, '>');
    if (c == '[') return Delimited(token, TokenKind::kSquare, ']');
    if (c == '(') return Comment(token);
    if (std::strchr(",.:;@", c) != nullptr) {
      token.kind = TokenKind::kSpecial;
      token.text.assign(1, c);
      ++m_i;
      return true;
    }
    token.kind = TokenKind::kWord;
    const int32_t start = m_i;
    while (m_i < m_n && !ascii::IsMailBlank(m_p[m_i]) && std::strchr("\"();<>[]", m_p[m_i]) == nullptr) ++m_i;
    if (m_i == start) ++m_i;  // a lone ')' or ']' is a word of its own
    token.text.assign(m_p + start, m_i - start);
    return true;
  }

  bool Delimited(Token& token, TokenKind kind, char close) {
    token.kind = kind;
    const int32_t start = ++m_i;
    while (m_i < m_n && m_p[m_i] != close) ++m_i;
    token.text.assign(m_p + start, m_i - start);
    if (m_i < m_n) ++m_i;
    return true;
  }

  bool Comment(Token& token) {
    token.kind = TokenKind::kComment;
    int32_t depth = 0;
    const int32_t start = m_i + 1;
    for (; m_i < m_n; ++m_i) {
      if (m_p[m_i] == '\\') {
        ++m_i;
      } else if (m_p[m_i] == '(') {
        ++depth;
      } else if (m_p[m_i] == ')' && --depth == 0) {
        break;
      }
    }
    const int32_t end = m_i < m_n ? m_i : m_n;
    token.text.assign(m_p + start, end > start ? end - start : 0);
    if (m_i < m_n) ++m_i;
    return true;
  }

  void OnComment(const std::string& clause, const std::string& text) {
    if (clause == "from") {
      FromComment(text, true);
    } else if (!clause.empty()) {
      Set(clause + ".comment", text);
    } else if (text.compare(0, 4, "from") == 0) {
      size_t k = 4;
      while (k < text.size() && ascii::IsMailBlank(text[k])) ++k;
      FromComment(text.substr(k), m_strict);
    }
  }

  // A comment about the sending host: cut at the first blank or tab that does not directly
  // follow a leading "helo"/"ehlo", and both pieces analysed; else the whole text.
  void FromComment(const std::string& text, bool strict) {
    const bool helo = StartsWithNoCase(text, "helo") || StartsWithNoCase(text, "ehlo");
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] != ' ' && text[k] != '\t') continue;
      if (helo && k == 4) continue;
      HostDetails(text.substr(0, k), true);
      size_t rest = k + 1;
      while (rest < text.size() && ascii::IsMailBlank(text[rest])) ++rest;
      HostDetails(text.substr(rest), true);
      return;
    }
    HostDetails(text, strict);
  }

  void HostDetails(const std::string& t, bool strict) {
    if (t.empty()) return;
    if (t[0] == '[') {
      const size_t close = t.find(']');
      const std::string candidate = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      if (!strict || IsValidIpv4(candidate)) Set("from.ip", candidate);
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(t[0])) && (!strict || IsValidIpv4(t))) {
      Set("from.ip", t);
      return;
    }
    if (StartsWithNoCase(t, "helo=")) {
      Set("from.helo", t.substr(5));
      CopyFromToDomain();
      return;
    }
    if ((StartsWithNoCase(t, "helo") || StartsWithNoCase(t, "ehlo")) && t.size() > 4 &&
        ascii::IsMailBlank(t[4])) {
      size_t k = 4;
      while (k < t.size() && ascii::IsMailBlank(t[k])) ++k;
      Set("from.helo", t.substr(k));
      CopyFromToDomain();
      const size_t bracket = t.find('[', k);
      if (bracket != std::string::npos) HostDetails(t.substr(bracket), true);
      return;
    }
    const size_t at = t.find('@');
    Set("from.domain", at == std::string::npos ? t : t.substr(at + 1));
  }

  void CopyFromToDomain() {
    const char* from = m_out->Get("from");
    if (from != nullptr) Set("from.domain", from);
  }

  const char* m_p;
  const int32_t m_n;
  int32_t m_i = 0;
  const bool m_strict;
  QrvStringMap* m_out;
};

}  // namespace

QrvStringMap* parseReceived(const char* value, bool strict) {
  QrvStringMap* out = new QrvStringMap();
  if (value != nullptr) ReceivedParser(value, strict, out).Run();
  return out;
}

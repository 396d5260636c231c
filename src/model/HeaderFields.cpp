// RFC 822 address lists: the scanner, the address check, formatting and the syntax test of
// the address book.
//
// Hostile input: the scanner visits every byte once (quoted strings, comments, domain
// literals and angle addresses are skipped in the same pass, nesting counted in an int that
// cannot overflow before the text ends), and never reads past length.
#include "model/HeaderFields.h"

#include <strings.h>

#include <cstring>

#include "model/AsciiClass.h"

namespace {

bool IsSkip(char c) {
  return ascii::IsMailBlank(c) || c == ')' || c == '>';
}

// The specials of addresses: ( ) < > , ; : \ [ ] @ and the double quote.
bool IsSpecial(char c) { return c != '\0' && std::strchr("()<>,;:\\[]@\"", c) != nullptr; }

// One element of the list (an address with its name, or a group) while it is scanned.
struct Element {
  int32_t start = 0;
  int32_t addrStart = -1;
  int32_t addrEnd = -1;
  int32_t nameStart = -1;
  int32_t nameEnd = -1;
  bool special = false;
  bool angle = false;
  bool group = false;

  void Reset(int32_t at) { *this = Element(); start = at; }
};

// Skips a quoted string starting at i (the quote); returns the position after its end.
int32_t SkipQuoted(const char* p, int32_t n, int32_t i) {
  for (++i; i < n; ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '"') {
      return i + 1;
    }
  }
  return n;
}

// Position of the ')' closing the comment opened at i, or n.
int32_t CommentEnd(const char* p, int32_t n, int32_t i) {
  int32_t depth = 0;
  for (; i < n; ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '(') {
      ++depth;
    } else if (p[i] == ')' && --depth == 0) {
      return i;
    }
  }
  return n;
}

// Position of the '>' ending an angle address that starts at i, outside quoted strings.
int32_t AngleEnd(const char* p, int32_t n, int32_t i) {
  bool quoted = false;
  for (; i < n; ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '"') {
      quoted = !quoted;
    } else if (p[i] == '>' && !quoted) {
      return i;
    }
  }
  return n;
}

int32_t BracketEnd(const char* p, int32_t n, int32_t i) {
  for (++i; i < n; ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == ']') {
      return i + 1;
    }
  }
  return n;
}

void AppendRecord(QrvAddressVector& out, const char* p, const Element& e, int32_t pos,
                  bool strict) {
  if (e.addrStart < 0) return;
  const int32_t end = e.addrEnd >= 0 ? e.addrEnd : pos;
  QrvString address(p + e.addrStart, end > e.addrStart ? end - e.addrStart : 0);
  address.Trim();
  QrvString domain;
  if (checkAddress(address.CStr(), e.angle, strict, &domain) != nullptr) return;
  QrvAddress* record = new QrvAddress();
  record->address = address;
  record->domain = domain;
  if (e.nameStart >= 0 && e.nameEnd >= e.nameStart) {
    record->name.Assign(p + e.nameStart, e.nameEnd - e.nameStart);
    record->name.Trim();
  }
  out.Push(record);
}

// A group closed by ';': its text up to the ';', trimmed, is kept as the address alone.
void AppendGroup(QrvAddressVector& out, const char* p, const Element& e, int32_t pos) {
  QrvString text(p + e.start, pos - e.start);
  text.Trim();
  if (text.IsEmpty()) return;
  QrvAddress* record = new QrvAddress();
  record->address = text;
  out.Push(record);
}

}  // namespace

QrvAddressVector::~QrvAddressVector() { DeleteAll(); }
void QrvAddressVector::DeleteItem(void* item) { delete static_cast<QrvAddress*>(item); }

void parseAddressList(QrvAddressVector& out, const char* text, int32_t length, bool strict) {
  if (text == nullptr || length <= 0) return;
  const char* p = text;
  const int32_t n = length;
  Element e;
  int32_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (IsSkip(c)) {
      ++i;
    } else if (c == '"') {
      e.special = true;
      if (e.addrStart < 0) e.addrStart = i;
      i = SkipQuoted(p, n, i);
    } else if (c == '(') {
      e.special = true;
      const int32_t close = CommentEnd(p, n, i);
      if (e.addrStart >= 0 && e.addrEnd < 0) e.addrEnd = i;
      if (e.nameStart < 0) {
        e.nameStart = i + 1;
        if (close < n) e.nameEnd = close;
      }
      i = close < n ? close + 1 : n;
    } else if (c == '<' && !e.group) {
      e.nameStart = e.start;
      e.nameEnd = i;
      e.addrStart = i + 1;
      e.addrEnd = -1;
      const int32_t close = AngleEnd(p, n, i + 1);
      if (close < n) {
        e.addrEnd = close;
        e.angle = true;
        i = close + 1;
      } else {
        i = n;
      }
    } else if (c == '[') {
      e.special = true;
      i = BracketEnd(p, n, i);
    } else if (c == ':') {
      e.special = true;
      e.group = true;
      ++i;
    } else if (c == ';') {
      AppendGroup(out, p, e, i);
      e.Reset(++i);
    } else if (c == ',' && !e.group) {
      AppendRecord(out, p, e, i, strict);
      e.Reset(++i);
    } else {
      if (e.addrStart < 0 && c != ',') e.addrStart = i;
      ++i;
    }
  }
  AppendRecord(out, p, e, n, strict);
}

const char* checkAddress(const char* address, bool inAngle, bool strict, QrvString* outDomain) {
  if (outDomain != nullptr) outDomain->Clear();
  if (address == nullptr) return "Illegal NULL address";
  if (std::strchr(address, '"') != nullptr) return nullptr;
  const char* p = address;
  if (inAngle || !strict) {
    // A source route (@a,@b:user@host) is removed; every hop must start with '@'.
    for (const char* q = std::strpbrk(p, ",:"); q != nullptr; q = std::strpbrk(p, ",:")) {
      if (*p != '@') return "Illegal route-addr specification";
      p = q + 1;
    }
  }
  for (const char* q = p; *q != '\0'; ++q)
    if (ascii::IsMailBlank(*q)) return "Illegal whitespace in address";
  const char* at = std::strchr(p, '@');
  if (at != nullptr) {
    if (at == p) return "Missing local name";
    if (at[1] == '\0') return "Missing domain";
  }
  const char* localEnd = at != nullptr ? at : p + std::strlen(p);
  for (const char* q = p; q < localEnd; ++q)
    if (IsSpecial(*q)) return "Illegal character in local name";
  if (at != nullptr && std::strchr(at + 1, '[') == nullptr) {
    for (const char* q = at + 1; *q != '\0'; ++q)
      if (IsSpecial(*q)) return "Illegal character in domain";
  }
  if (at != nullptr && outDomain != nullptr) outDomain->Assign(at + 1);
  return nullptr;
}

void formatAddress(const QrvAddress& record, QrvString& out) {
  const bool named = !record.name.IsEmpty();
  if (named) {
    out.AppendChar('"');
    out.Append(record.name);
    out.AppendChar('"');
  }
  if (!record.address.IsEmpty()) {
    if (named) {
      out.Append(" <");
      out.Append(record.address);
      out.AppendChar('>');
    } else {
      out.Append(record.address);
    }
  }
}

namespace {

bool IsAtomByte(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (ascii::IsAlnum(c)) return true;
  return c > 0x1F && c < 0x7F && !ascii::IsMailBlank(ch) && !IsSpecial(ch);
}

// Dots only between atoms: not last, never two in a row.
bool ValidDomain(const char* p, int32_t n) {
  if (n <= 0 || p[n - 1] == '.') return false;
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] == '.') {
      if (i + 1 < n && p[i + 1] == '.') return false;
    } else if (!IsAtomByte(p[i])) {
      return false;
    }
  }
  return true;
}

bool ValidLocalPart(const char* p, int32_t n) {
  if (n <= 0) return false;
  bool quoted = false;
  char previous = '\0';
  for (int32_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\\') {
      if (i + 1 >= n) return false;
      ++i;
      previous = 'a';
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '.') {
        if (previous == '.' || i + 1 == n) return false;
      } else if (!IsAtomByte(c)) {
        return false;
      }
    }
    previous = c;
  }
  return !quoted;
}

}  // namespace

bool isValidAddressOrDomain(const char* text, bool domainOnly) {
  if (text == nullptr) return false;
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  if (domainOnly) return std::strchr(text, '@') == nullptr && ValidDomain(text, n);
  if (n == 10 && strncasecmp(text, "postmaster", 10) == 0) return true;
  const char* at = std::strrchr(text, '@');
  if (at == nullptr || at == text || at[1] == '\0') return false;
  if (std::strchr(at + 1, '"') != nullptr) return false;
  const int32_t local = static_cast<int32_t>(at - text);
  return ValidLocalPart(text, local) && ValidDomain(at + 1, n - local - 1);
}

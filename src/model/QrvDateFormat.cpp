/*
 * Compiles a strftime-like pattern once into literal-byte and directive operations, then replays
 * them against a QrvDateTime on each format call. The constructor decides which '%' pairs are
 * directives by looking them up in kDirectives. AppendDirective names days and months from the
 * tables, prints numbers with snprintf, and builds %r, %R and %T by recursing into simpler
 * directives. The buffer overload formats into a QrvString first, then copies the result.
 */
#include "model/QrvDateFormat.h"

#include <cstdio>
#include <cstring>

#include "model/QrvDateTime.h"

namespace {

constexpr const char* kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
constexpr const char kDirectives[] = "aAbBCdHIjmMprRSTwyY";

// An out-of-range weekday or month gives an empty name instead of reading past the table.
const char* Pick(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "";
}

void AppendNumber(QrvString& out, const char* format, long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), format, value);
  out.Append(buffer);
}

void AppendDirective(QrvString& out, char kind, const QrvDateTime& d) {
  // Hours 13-23 become 1-11, and hours up to 12 are kept as they are, so 15 prints "03".
  const int hour12 = d.hour > 12 ? d.hour - 12 : d.hour;
  switch (kind) {
    case 'a': out.Append(Pick(kShortDays, 7, d.weekday)); break;
    case 'A': out.Append(Pick(kLongDays, 7, d.weekday)); break;
    case 'b': out.Append(Pick(kShortMonths, 12, d.month)); break;
    case 'B': out.Append(Pick(kLongMonths, 12, d.month)); break;
    case 'C': AppendNumber(out, "%02ld", d.year / 100); break;
    case 'd': AppendNumber(out, "%02ld", d.day); break;
    case 'H': AppendNumber(out, "%02ld", d.hour); break;
    case 'I': AppendNumber(out, "%02ld", hour12); break;
    case 'j': AppendNumber(out, "%03ld", d.yearDay); break;
    // Months are stored 0-11, so January (0) prints "01".
    case 'm': AppendNumber(out, "%02ld", d.month + 1); break;
    case 'M': AppendNumber(out, "%02ld", d.minute); break;
    case 'p': out.Append(d.hour < 12 ? "AM" : "PM"); break;
    // Gives "%I:%M:%S %p", so 14:05:09 prints "02:05:09 PM".
    case 'r':
      AppendDirective(out, 'I', d);
      out.AppendChar(':');
      AppendDirective(out, 'M', d);
      out.AppendChar(':');
      AppendDirective(out, 'S', d);
      out.AppendChar(' ');
      AppendDirective(out, 'p', d);
      break;
    case 'R':
      AppendDirective(out, 'H', d);
      out.AppendChar(':');
      AppendDirective(out, 'M', d);
      break;
    case 'S': AppendNumber(out, "%02ld", d.second); break;
    case 'T':
      AppendDirective(out, 'R', d);
      out.AppendChar(':');
      AppendDirective(out, 'S', d);
      break;
    case 'w': AppendNumber(out, "%ld", d.weekday); break;
    // The added 100 keeps negative years in 0-99, so year -5 gives (-5 + 100) % 100 = 95 and
    // prints "95".
    case 'y': AppendNumber(out, "%02ld", ((d.year % 100) + 100) % 100); break;
    case 'Y': AppendNumber(out, "%04ld", d.year); break;
    default: break;
  }
}

}  // namespace

// '%' and a directive letter is one operation; '%' and any other byte gives a single '%'
// (the byte is dropped, so "%%" is '%'); every other byte is copied.
QrvDateFormat::QrvDateFormat(const char* pattern) {
  // A null pattern yields no operations, and bytes past kMaxOps operations are dropped.
  for (const char* p = pattern; p != nullptr && *p != '\0' && m_count < kMaxOps; ++p) {
    if (*p != '%') {
      m_ops[m_count++] = {0, *p};
    } else if (p[1] != '\0' && std::strchr(kDirectives, p[1]) != nullptr) {
      m_ops[m_count++] = {*++p, 0};
    } else {
      m_ops[m_count++] = {0, '%'};
      // A '%' that ends the pattern stays a literal '%' and nothing is skipped.
      if (p[1] != '\0') ++p;
    }
  }
}

void QrvDateFormat::format(const QrvDateTime& date, QrvString& out) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_ops[i].kind == 0) {
      out.AppendChar(m_ops[i].literal);
    } else {
      AppendDirective(out, m_ops[i].kind, date);
    }
  }
}

int32_t QrvDateFormat::format(const QrvDateTime& date, char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  QrvString text;
  format(date, text);
  size_t n = static_cast<size_t>(text.Length());
  // size is at least 1 here, so size - 1 cannot wrap, and one byte is left for the terminator.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text.CStr(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

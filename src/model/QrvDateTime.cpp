// Dates: the broken-down QrvDateTime, the RFC 822 date parser and the timestamps.
//
// Threat model: parseMailDate reads the Date and Received fields of a message, untrusted
// text of any bytes and length up to its terminator. The weekday and month names are read
// into 31-byte buffers with a width limit (%30[...]), the numbers with sscanf's %d, and the
// day count and seconds are computed in 64 bits, so no field can write outside a buffer or
// overflow the sum; text that does not match the pattern gives false and leaves the result
// untouched.
#include "model/QrvDateTime.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "model/AsciiClass.h"
#include "model/QrvDateFormat.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr const char* kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

// Days from 1970-01-01 to the date (proleptic Gregorian; month 0-11, any day count).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += month / 12;
  month %= 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const int64_t m = month + 1;
  const int64_t y = m <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Index of a name by its first three letters, ignoring case; -1 when none.
template <size_t N>
int NameIndex(const char* name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (strncasecmp(name, names[i], 3) == 0) return static_cast<int>(i);
  return -1;
}

void FillFromTm(QrvDateTime& d, const std::tm& tm) {
  d.second = tm.tm_sec;
  d.minute = tm.tm_min;
  d.hour = tm.tm_hour;
  d.day = tm.tm_mday;
  d.month = tm.tm_mon;
  d.year = tm.tm_year + 1900;
  d.weekday = tm.tm_wday;
  d.yearDay = tm.tm_yday;
}

// The C library's broken-down form of t, as UTC or as local time; false when it has none.
bool BreakDown(std::time_t t, bool local, std::tm* tm) {
#ifdef _WIN32
  return (local ? localtime_s(tm, &t) : gmtime_s(tm, &t)) == 0;
#else
  return (local ? localtime_r(&t, tm) : gmtime_r(&t, tm)) != nullptr;
#endif
}

// Seconds the local clock is ahead of UTC at t (0 when the library cannot tell).
int64_t LocalOffsetSeconds(std::time_t t) {
  std::tm tm{};
  if (!BreakDown(t, true, &tm)) return 0;
#ifdef _WIN32
  const std::time_t asUtc = _mkgmtime(&tm);
  return asUtc == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(asUtc - t);
#else
  return tm.tm_gmtoff;
#endif
}

}  // namespace

void QrvDateTime::SetFromSecondsUtc(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (BreakDown(t, false, &tm)) FillFromTm(*this, tm);
}

void QrvDateTime::SetFromSecondsLocal(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (BreakDown(t, true, &tm)) FillFromTm(*this, tm);
}

void QrvDateTime::SetNowUtc() { SetFromSecondsUtc(static_cast<int64_t>(std::time(nullptr))); }
void QrvDateTime::SetNowLocal() { SetFromSecondsLocal(static_cast<int64_t>(std::time(nullptr))); }

void QrvDateTime::Set(int y, int mon, int d, int h, int min, int s) {
  year = y;
  month = mon;
  day = d;
  hour = h;
  minute = min;
  second = s;
  const int64_t days = DaysFromCivil(y, mon, d);
  weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  yearDay = static_cast<int>(days - DaysFromCivil(y, 0, 1));
}

// Weekday, day, month, year and time must all be there; the zone (or whatever follows the
// seconds) is not read and the time is taken as UTC. (A second pattern ending in "%d" would
// need the same seven fields, so it never succeeds where this one fails and is not tried.)
bool parseMailDate(const char* text, int64_t* outSeconds) {
  if (text == nullptr || outSeconds == nullptr) return false;
  while (ascii::IsCBlank(*text)) ++text;
  char weekday[31] = {0};
  char monthName[31] = {0};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text, "%30[a-zA-Z], %d %30[a-zA-Z] %d %d:%d:%d GMT", weekday, &day, monthName,
                  &year, &hour, &minute, &second) != 7)
    return false;
  if (NameIndex(weekday, kWeekdays) < 0) return false;
  const int month = NameIndex(monthName, kMonths);
  if (month < 0) return false;
  int64_t y = year;
  if (y > 1900) y -= 1900;
  if (y < 70) y += 100;
  const int64_t days = DaysFromCivil(1900 + y, month, day);
  *outSeconds = days * kSecondsPerDay + static_cast<int64_t>(hour) * 3600 +
                static_cast<int64_t>(minute) * 60 + second;
  return true;
}

namespace Utils {

int64_t GetTimeMillisUtc() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t GetTimeMillisLocal() {
  const int64_t millis = GetTimeMillisUtc();
  const std::time_t t = static_cast<std::time_t>(millis / 1000);
  return millis + LocalOffsetSeconds(t) * 1000;
}

void FormatTimeMillis(int64_t millis, QrvString& out) {
  QrvDateTime date;
  date.SetFromSecondsUtc(millis / 1000);
  out.Clear();
  QrvDateFormat("%Y%m%d%H%M%S").format(date, out);
}

void GetTimestampUtc(QrvString& out) { FormatTimeMillis(GetTimeMillisUtc(), out); }

}  // namespace Utils

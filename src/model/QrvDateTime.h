// Broken-down dates, the RFC 822 date parser and the millisecond timestamps.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

class QrvDateTime {
 public:
  QrvDateTime() = default;
  void SetNowUtc();
  void SetNowLocal();
  void SetFromSecondsUtc(int64_t seconds);
  void SetFromSecondsLocal(int64_t seconds);
  // month 0-11, day 1-31; weekday and day of year are computed.
  void Set(int year, int month, int day, int hour, int minute, int second);

  int second = 0;
  int minute = 0;
  int hour = 0;
  int day = 1;       // day of month, 1-31
  int month = 0;     // 0-11
  int year = 1970;   // full year
  int weekday = 4;   // 0 = Sunday
  int yearDay = 0;   // 0-based
};

// Parses an RFC 822 date ("Tue, 01 Jan 2008 10:00:00 GMT"); the zone is ignored and the
// time taken as UTC. False (and *outSeconds untouched) when the text does not match.
bool parseMailDate(const char* text, int64_t* outSeconds);

namespace Utils {
// Milliseconds since 1970-01-01 00:00:00 from the UTC clock, and from the local clock
// (the local wall-clock time counted as if it were UTC).
int64_t GetTimeMillisUtc();
int64_t GetTimeMillisLocal();
// millis / 1000 formatted as UTC with "%Y%m%d%H%M%S" into out (replaced).
void FormatTimeMillis(int64_t millis, QrvString& out);
// Now, as UTC, "%Y%m%d%H%M%S" into out (replaced).
void GetTimestampUtc(QrvString& out);
}  // namespace Utils

// The start-up journal: key/value entries kept in a directory as one file per local day,
// named "YYYYMMDD.log". Each line is "TIMESTAMP KEY VALUE" (local time "%Y%m%d%H%M%S", single
// blanks between the fields), with TAB, line feed, blank and backslash in the key and the
// value written as \t, \n, \s and \\. Opening loads the files of the last 31 days (today
// included, oldest first); for a key seen several times the newest entry wins.
//
// Files are read within limits (a file larger than kMaxJournalFileSize is skipped, a line
// that does not parse is ignored). Recording appends one line with a single write, so
// concurrent writers do not interleave lines. Not synchronised: one thread per journal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model/QrvString.h"

constexpr int kJournalDays = 31;                             // days loaded at opening
constexpr int64_t kMaxJournalFileSize = 16 * 1024 * 1024;    // a larger day file is skipped

class StartupJournal {
 public:
  StartupJournal() = default;
  StartupJournal(const StartupJournal&) = delete;
  StartupJournal& operator=(const StartupJournal&) = delete;

  // Loads the last 31 days from directory (which must exist). False when it does not.
  bool Open(const char* directory);
  void Close();
  bool IsOpen() const { return !m_directory.empty(); }

  // Appends an entry to today's file and keeps it in memory. False when the journal is not
  // open, the key is null or empty, or the line cannot be written.
  bool Record(const char* key, const char* value);
  // The newest value of key; false (out emptied) when there is none.
  bool Lookup(const char* key, QrvString& out) const;
  int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

  // The escaped form of a text, and its inverse (false for an unknown or cut escape).
  static std::string Escape(std::string_view text);
  static bool Unescape(std::string_view text, std::string& out);
  // "YYYYMMDD.log" of the local day daysAgo days before today.
  static std::string DayFileName(int daysAgo);

 private:
  void LoadFile(const std::string& path);
  void LoadLine(std::string_view line);

  struct Entry {
    std::string time;
    std::string value;
  };
  std::string m_directory;
  std::map<std::string, Entry> m_entries;
};

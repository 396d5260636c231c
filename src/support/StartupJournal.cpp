// The start-up journal: day files of escaped key/value lines.
#include "support/StartupJournal.h"

#include <cstdio>
#include <ctime>

#include "model/QrvDateTime.h"
#include "support/NativeFiles.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int kNoonHour = 12;  // day arithmetic starts at noon, clear of DST changes

// Fills out with the local calendar time of when, using each platform's reentrant call so that no
// shared static result is used.
void LocalTime(time_t when, struct tm* out) {
#ifdef _WIN32
  localtime_s(out, &when);
#else
  localtime_r(&when, out);
#endif
}

bool IsDirectory(const char* path) {
  NativeFiles::FileInfo st;
  return NativeFiles::StatPath(path, &st) && st.isDirectory;
}

// Adds a separator only when directory does not already end in one, so "logs" and "logs" plus a
// trailing separator both give "logs", one separator, then the name; an empty directory gives the
// name with a separator in front.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == QrvString::kPathSeparator)
    return directory + name;
  return directory + QrvString::kPathSeparator + name;
}

}  // namespace

// Every blank, TAB, line feed and backslash becomes two bytes, so the result never holds a blank
// or a line feed and a line splits cleanly into its three fields; for example "a b" becomes
// "a\sb".
std::string StartupJournal::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case ' ': out += "\\s"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// A backslash consumes the next byte; a lone backslash at the end or an unknown escape letter
// returns false, leaving out partly filled.
bool StartupJournal::Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

// Steps back by lowering tm_mday and letting mktime normalise it: daysAgo 3 on the 2nd gives
// tm_mday -1, which mktime turns into the second-to-last day of the previous month.
std::string StartupJournal::DayFileName(int daysAgo) {
  time_t now = time(nullptr);
  struct tm day = {};
  LocalTime(now, &day);
  day.tm_hour = kNoonHour;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_mday -= daysAgo;
  // -1 lets mktime work out daylight saving for the new date itself.
  day.tm_isdst = -1;
  time_t then = mktime(&day);
  // Reads the normalised time back so the printed fields show the adjusted date.
  LocalTime(then, &day);
  char name[32];
  snprintf(name, sizeof name, "%04d%02d%02d.log", day.tm_year + 1900, day.tm_mon + 1,
           day.tm_mday);
  return name;
}

// Closes first, so a failed open leaves the journal closed and empty; the oldest day is loaded
// first so later files overwrite its entries.
bool StartupJournal::Open(const char* directory) {
  Close();
  if (directory == nullptr || !IsDirectory(directory)) return false;
  m_directory = directory;
  for (int daysAgo = kJournalDays - 1; daysAgo >= 0; --daysAgo)
    LoadFile(JoinPath(m_directory, DayFileName(daysAgo)));
  return true;
}

void StartupJournal::Close() {
  m_directory.clear();
  m_entries.clear();
}

// Missing, non-regular, oversized or unopenable files are skipped; text is shrunk to the bytes
// actually read, and a last line without a line feed is still loaded.
void StartupJournal::LoadFile(const std::string& path) {
  NativeFiles::FileInfo st;
  if (!NativeFiles::StatPath(path.c_str(), &st) || !st.isRegular) return;
  if (st.size > kMaxJournalFileSize) {
    UTILS_TRACE(kTraceWarning, "StartupJournal::Open", "journal file [%s] too large, skipped",
                path.c_str());
    return;
  }
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  std::string text(static_cast<size_t>(st.size), '\0');
  text.resize(fread(text.data(), 1, text.size(), file));
  fclose(file);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    LoadLine(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
  }
}

// "TIME KEY VALUE"; a missing value is an empty one. Other shapes are ignored.
void StartupJournal::LoadLine(std::string_view line) {
  // Drops a CR so files with CRLF endings parse the same.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return;
  size_t second = line.find(' ', first + 1);
  std::string_view keyText = line.substr(first + 1, second == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : second - first - 1);
  std::string_view valueText =
      second == std::string_view::npos ? std::string_view() : line.substr(second + 1);
  // "T k v" keeps "v" and "T k" an empty value, but "T k v w" has a blank in the value part and is
  // dropped.
  if (valueText.find(' ') != std::string_view::npos) return;
  Entry entry;
  std::string key;
  // A later line with the same key replaces the earlier entry.
  if (keyText.empty() || !Unescape(keyText, key) || !Unescape(valueText, entry.value)) return;
  entry.time = std::string(line.substr(0, first));
  m_entries[key] = std::move(entry);
}

// A null value is recorded as empty; today's file name is computed on each call, and m_entries
// changes only after the write succeeded.
bool StartupJournal::Record(const char* key, const char* value) {
  if (!IsOpen() || key == nullptr || key[0] == '\0') return false;
  QrvString time;
  Utils::FormatTimeMillis(Utils::GetTimeMillisLocal(), time);
  Entry entry{time.CStr(), value != nullptr ? value : ""};
  std::string line = entry.time + ' ' + Escape(key) + ' ' + Escape(entry.value) + '\n';
  std::string path = JoinPath(m_directory, DayFileName(0));
  NativeFiles::Handle file = NativeFiles::OpenAppend(path.c_str());
  if (file == NativeFiles::kNoFile) return false;
  bool ok = NativeFiles::WriteAll(file, line.data(), line.size());
  NativeFiles::Close(file);
  if (ok) m_entries[key] = std::move(entry);
  return ok;
}

bool StartupJournal::Lookup(const char* key, QrvString& out) const {
  // Emptied first, so out is empty on every false return.
  out.Clear();
  if (key == nullptr) return false;
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return false;
  out.Assign(it->second.value.data(), static_cast<int32_t>(it->second.value.size()));
  return true;
}

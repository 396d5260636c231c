// Installation identity: creation, conversion of the old form, and the reginfo.xml file.
#include "net/InstallationIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/QrvHashTable.h"
#include "model/QrvWriter.h"
#include "support/QrvDirs.h"

namespace {

constexpr const char* kRegInfoFile = "reginfo.xml";
constexpr int kGuidBytes = 16;
constexpr int kDateBufferSize = 32;  // "YYYY-MM-DD hh:mm:ss" and room

bool FormatInstallDate(QrvString& out) {
  time_t now = time(nullptr);
  struct tm utc;
  char text[kDateBufferSize];
  if (gmtime_r(&now, &utc) == nullptr || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) == 0)
    return false;
  return out.Assign(text);
}

bool RegInfoPath(QrvString& path) { return QrvDirs::GetCommonDataFilePath(path, kRegInfoFile); }

void WriteRegInfo(const QrvString& path, const QrvString& identity, const QrvString& date) {
  QrvString xml = BuildRegInfoXml(identity.CStr(), date.CStr());
  WriteFileAtomically(path.CStr(), xml.CStr(), xml.Length());
}

bool WriteAll(int fd, const char* data, int32_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, static_cast<size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<int32_t>(n);
  }
  return true;
}

}  // namespace

uint32_t IdentityHash(const char* text) {
  uint32_t h = 5381;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    h = (h * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

QrvString ToCurrentIdentity(const QrvString& text) {
  if (text.Length() < 4 || text.Find('-') < 0) return text;
  QrvString t("1");
  for (int32_t i = 0; i < text.Length(); ++i)
    if (text.CharAt(i) != '-') t.AppendChar(text.CharAt(i));
  char hash[9];
  snprintf(hash, sizeof hash, "%08lx", static_cast<unsigned long>(IdentityHash(t.CStr())));
  t.Insert(4, hash);
  return t;
}

bool NewGuidText(QrvString& out) {
  uint8_t g[kGuidBytes];
  size_t got = 0;
  while (got < sizeof g) {
    ssize_t n = getrandom(g + got, sizeof g - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  g[6] = static_cast<uint8_t>((g[6] & 0x0f) | 0x40);  // version 4: random
  g[8] = static_cast<uint8_t>((g[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char text[40];
  snprintf(text, sizeof text,
           "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[0], g[1],
           g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14],
           g[15]);
  return out.Assign(text);
}

bool CreateInstallationIdentity(int role, QrvString& out, bool currentForm) {
  (void)role;  // the file is machine-wide whatever the layout
  QrvString guid;
  if (!NewGuidText(guid)) return false;
  out = currentForm ? ToCurrentIdentity(guid) : guid;
  QrvString date;
  if (!FormatInstallDate(date)) return false;
  QrvString path;
  if (RegInfoPath(path)) WriteRegInfo(path, out, date);
  return true;
}

int ReadInstallationIdentity(int role, QrvString& out, bool create, bool convert) {
  out.Clear();
  QrvString path;
  if (!RegInfoPath(path)) return 0;
  QrvStringMap table;
  if (access(path.CStr(), R_OK) == 0 && table.LoadFlatXmlFile(path.CStr())) {
    out.Assign(table.Get("guid"));
    QrvString date(table.Get("installDate"));
    if (convert && out.Find('-') >= 0) {
      out = ToCurrentIdentity(out);
      WriteRegInfo(path, out, date);
    }
  }
  if (!out.IsEmpty()) {
    out.ToUpper();
    return 2;
  }
  if (!create) return 0;
  if (CreateInstallationIdentity(role, out, convert)) {
    out.ToUpper();
    return 1;
  }
  out.Clear();
  return 0;
}

QrvString BuildRegInfoXml(const char* identity, const char* installDate) {
  QrvStringMap table;
  table.Set("guid", identity != nullptr ? identity : "");
  table.Set("installDate", installDate != nullptr ? installDate : "");
  QrvStringWriter writer;
  table.WriteXml(writer, "reginfo", 0);
  return writer.String();
}

bool WriteFileAtomically(const char* path, const char* data, int32_t length) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && length > 0) || length < 0)
    return false;
  QrvString temp(path);
  temp.Append(".XXXXXX");
  int fd = mkstemp(temp.Buffer());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) {
    chmod(temp.CStr(), 0644);
    ok = rename(temp.CStr(), path) == 0;
  }
  if (!ok) {
    unlink(temp.CStr());
    return false;
  }
  QrvString dir(path);
  if (ParentDir(dir)) {  // make the rename itself durable
    int dirFd = open(dir.CStr(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
  }
  return true;
}

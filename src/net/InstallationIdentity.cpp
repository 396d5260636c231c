// Installation identity: creation, conversion of the old form, and the reginfo.xml file.
// New GUIDs and the atomic file write are the platform's (posix/ and windows/IdentityFiles.cpp).
#include "net/InstallationIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/QrvHashTable.h"
#include "model/QrvWriter.h"
#include "support/QrvDirs.h"

namespace {

constexpr const char* kRegInfoFile = "reginfo.xml";
constexpr int kDateBufferSize = 32;  // "YYYY-MM-DD hh:mm:ss" and room

bool FormatInstallDate(QrvString& out) {
  time_t now = time(nullptr);
  struct tm utc;
  char text[kDateBufferSize];
#ifdef _WIN32
  if (gmtime_s(&utc, &now) != 0) return false;
#else
  if (gmtime_r(&now, &utc) == nullptr) return false;
#endif
  if (strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) == 0) return false;
  return out.Assign(text);
}

bool RegInfoPath(QrvString& path) { return QrvDirs::GetCommonDataFilePath(path, kRegInfoFile); }

void WriteRegInfo(const QrvString& path, const QrvString& identity, const QrvString& date) {
  QrvString xml = BuildRegInfoXml(identity.CStr(), date.CStr());
  WriteFileAtomically(path.CStr(), xml.CStr(), xml.Length());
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
  if (PathExists(path.CStr()) && table.LoadFlatXmlFile(path.CStr())) {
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

// The configuration update: base address, configuration version, request, archive, registry
// and the download page.
//
// Threat model: the answer comes over plain HTTP. Its body is bounded (kMaxArchiveAnswer),
// a malformed document counts as damaged, the recorded version must fit the registry's
// string buffer, and the download address goes to the shell only when it is a web address.
#include "model/PrintfFormat.h"
#include "net/ConfigUpdate.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/ConfigArchive.h"
#include "net/HttpClient.h"
#include "net/ThumbprintReport.h"
#include "support/Registry.h"
#include "support/ShellOpen.h"

const char* const kConfigUserAgent = "OutlookHelper 6.4.3.8225";

namespace {

constexpr int kVersionParts = 4;  // a product version is exactly four numbers

bool HasScheme(const QrvString& url) {
  return url.Find("http://") >= 0 || url.Find("https://") >= 0;
}

// One line to the observer, printf-style; nothing when there is none.
void Say(ConfigUpdateSteps* steps, const char* format, ...) QRV_PRINTF(2, 3);
void Say(ConfigUpdateSteps* steps, const char* format, ...) {
  if (steps == nullptr) return;
  char line[kMaxDownloadAddress + 256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  steps->Step(line);
}

// The four numbers of a version as digit runs without leading zeros; false unless the text is
// exactly four non-empty runs of decimal digits joined by ".".
bool SplitVersion(const char* text, std::string parts[kVersionParts]) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int i = 0; i < kVersionParts; ++i) {
    if (i > 0 && *p++ != '.') return false;
    const char* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == start) return false;
    while (start + 1 < p && *start == '0') ++start;
    parts[i].assign(start, p);
  }
  return *p == '\0';
}

// Numbers as digit runs without leading zeros: the longer is greater, else the text order.
int CompareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// "configVersion", else "nextConfigVersion" adopted as "configVersion" (and deleted only when
// that write succeeded), else "0".
QrvString ChooseConfigVersion(ConfigUpdateSteps* steps) {
  QrvString version;
  if (ReadStrFromRegistryHKCU(kProductKey, "configVersion", version)) return version;
  if (ReadStrFromRegistryHKCU(kProductKey, "nextConfigVersion", version)) {
    bool adopted = WriteStrToRegistryHKCU(kProductKey, "configVersion", version.CStr());
    if (adopted) DeleteValueFromRegistry(RegistryRoot::kCurrentUser, kProductKey, "nextConfigVersion");
    Say(steps, "nextConfigVersion %s %s", version.CStr(),
        adopted ? "adopted as configVersion" : "used, but configVersion could not be written");
    return version;
  }
  return "0";
}

QrvString BuildRequestUrl(const QrvString& base, const QrvString& version, const char* guid) {
  QrvString url(base);
  url.Append("config.xml?configVersion=");
  url.Append(version);
  url.Append("&productVersion=");
  url.Append(kProductVersion);
  url.Append("&brand=wnq&guid=");
  url.Append(guid != nullptr && guid[0] != '\0' ? guid : "0");
  return url;
}

// Steps 4 to 6 on a received answer: the archive is judged, its version recorded and a newer
// product's page opened.
bool AdoptArchive(const char* body, int32_t length, ConfigUpdateSteps* steps) {
  if (length > kMaxArchiveAnswer) {
    Say(steps, "archive damaged: the answer is over %d bytes", kMaxArchiveAnswer);
    return false;
  }
  ConfigArchive archive;
  if (!ParseArchive(body, length, archive)) {
    if (!archive.wellFormed)
      Say(steps, "archive damaged: not a well-formed XML document");
    else
      Say(steps, "archive damaged: file %d of %zu failed its MD5 check", archive.failedFile + 1,
          archive.files.size());
    return false;
  }
  Say(steps, "archive sound: %zu file(s)", archive.files.size());
  const char* version = archive.Attribute("version");
  if (version != nullptr && strlen(version) >= static_cast<size_t>(kRegistryStringBufferSize)) {
    // Such a value could be written but never read back; it is refused like a damaged answer.
    Say(steps, "archive damaged: version longer than %d bytes", kRegistryStringBufferSize - 1);
    return false;
  }
  bool recorded = true;
  if (version == nullptr) {
    Say(steps, "archive has no version; configVersion unchanged");
  } else if (WriteStrToRegistryHKCU(kProductKey, "configVersion", version)) {
    Say(steps, "configVersion set to %s", version);
  } else {
    DeleteValueFromRegistry(RegistryRoot::kCurrentUser, kProductKey, "configVersion");
    Say(steps, "configVersion could not be written; removed");
    recorded = false;
  }
  const char* swVersion = archive.Attribute("swVersion");
  const char* swUrl = archive.Attribute("swVersionUrl");
  if (swVersion == nullptr) {
    Say(steps, "no product update offered");
  } else if (!IsNewerVersion(swVersion)) {
    Say(steps, "product version %s is not newer than %s; no page opened", swVersion, kProductVersion);
  } else if (swUrl == nullptr) {
    Say(steps, "product version %s is newer, but no download address; no page opened", swVersion);
  } else if (!IsSafeDownloadAddress(swUrl)) {
    Say(steps, "product version %s is newer, but the download address is not a web address; "
        "not opened", swVersion);
  } else {
    bool opened = Utils::ShellOpen(swUrl);
    Say(steps, "product version %s is newer: %s %s", swVersion,
        opened ? "opened" : "could not open", swUrl);
  }
  return recorded;
}

}  // namespace

bool GetUpdateServerUrl(QrvString& out) {
  out.Clear();
  if (ReadStrFromRegistryHKCU(kProductKey, "Update Server URL", out)) {
    if (!HasScheme(out)) out.Insert(0, "http://");
    if (!out.EndsWith("/")) out.AppendChar('/');
    return true;
  }
  if (!ReadStrFromRegistryHKCU(kProductKey, "KTRV ES URL", out)) return false;
  if (!HasScheme(out)) out.Insert(0, "http://");
  if (out.EndsWith("/wnq/")) return true;
  out.Append(out.EndsWith("/") ? "wnq/" : "/wnq/");
  return true;
}

bool IsNewerVersion(const char* text) {
  std::string candidate[kVersionParts];
  std::string current[kVersionParts];
  if (!SplitVersion(text, candidate) || !SplitVersion(kProductVersion, current)) return false;
  for (int i = 0; i < kVersionParts; ++i) {
    int order = CompareNumbers(candidate[i], current[i]);
    if (order != 0) return order > 0;
  }
  return false;
}

bool IsSafeDownloadAddress(const char* text) {
  if (text == nullptr) return false;
  size_t length = strnlen(text, kMaxDownloadAddress + 1);
  if (length > static_cast<size_t>(kMaxDownloadAddress)) return false;
  size_t schemeLength;
  if (strncasecmp(text, "http://", 7) == 0)
    schemeLength = 7;
  else if (strncasecmp(text, "https://", 8) == 0)
    schemeLength = 8;
  else
    return false;
  if (length == schemeLength || text[schemeLength] == '/') return false;  // no host
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

bool RunConfigurationUpdate(const char* guid, ConfigUpdateSteps* steps) {
  QrvString base;
  if (!GetUpdateServerUrl(base)) {
    Say(steps, "no update server: \"Update Server URL\" and \"KTRV ES URL\" are not set");
    return false;
  }
  QrvString version = ChooseConfigVersion(steps);
  QrvString url = BuildRequestUrl(base, version, guid);
  Say(steps, "asking %s", url.CStr());
  HttpClient client(kConfigUserAgent);
  client.SetMaxResponseBody(kMaxArchiveAnswer);
  int32_t status = client.Get(url.CStr(), nullptr, kConfigUpdateLimitMs);
  if (status == 0) {
    if (client.ResponseTooLarge())
      Say(steps, "archive damaged: the answer is over %d bytes", kMaxArchiveAnswer);
    else
      Say(steps, "no answer: error %d%s %s", client.LastError(),
          client.LastError() == kHttpErrorTimeout ? " (timed out)" : "",
          client.LastErrorText().CStr());
    return false;
  }
  Say(steps, "status %d, %d bytes", status, client.ResponseLength());
  if (status != 200) return false;
  return AdoptArchive(client.ResponseBody(), client.ResponseLength(), steps);
}

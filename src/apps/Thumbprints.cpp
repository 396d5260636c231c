// qrv thumbprints [--raw] [--report-body] [--json] [--send] [--data DIR] FILE...
//
// Computes each file's thumbprint table exactly as the Junk command does (collaborative
// profile) and prints it. Output contract, relied on by other tools:
//  - default: one line per entry, KEY TAB VALUE LF, in the table's iteration order, without
//    the action marker; with several files each table is preceded by "# FILE";
//  - --report-body: the exact report body (the marker "A" = "J" added);
//  - --json: an array of {"file": ..., "entries": [[key, value], ...]}.
// --raw parses the file directly as an RFC 822 message; otherwise the file goes through the
// Junk command's capture (a .msg file or an RFC 822 file read as a mail store item).
// --send also reports each table (marker "A" = "J") through the host services, as the Junk
// command does, and waits (at most the report time limit) for the reports to finish; the
// report server is the deployment setting ("Report Server Host" of the product key).
// Unreadable files are reported on stderr by name; the exit code is then 1, after the other
// files were processed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "addin/COutlookShimServices.h"
#include "apps/AppSupport.h"
#include "apps/Subcommand.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "net/Thread.h"
#include "net/ThumbprintReport.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

enum class Format { kTable, kReportBody, kJson };

struct Options {
  bool raw = false;
  bool send = false;
  Format format = Format::kTable;
  std::string dataDir;
  std::vector<std::string> files;
};

void JsonString(std::string& out, const char* text) {
  out += '"';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    switch (*p) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (*p < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", *p);
          out += escape;
        } else {
          out += static_cast<char>(*p);  // bytes above 0x7F pass as they are
        }
    }
  }
  out += '"';
}

struct EntryList {
  std::vector<std::pair<std::string, std::string>> entries;
};

void CollectEntry(const char* key, void* value, void* user) {
  auto* list = static_cast<EntryList*>(user);
  list->entries.emplace_back(key, value != nullptr ? static_cast<const char*>(value) : "");
}

int Usage() {
  std::fprintf(stderr,
               "usage: qrv thumbprints [--raw] [--report-body | --json] [--send] [--data DIR] FILE...\n");
  return 2;
}

int Run(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--raw") options.raw = true;
    else if (a == "--report-body") options.format = Format::kReportBody;
    else if (a == "--json") options.format = Format::kJson;
    else if (a == "--send") options.send = true;
    else if (a == "--data" && i + 1 < args.size()) options.dataDir = args[++i];
    else if (a.size() > 1 && a[0] == '-') return Usage();
    else options.files.push_back(a);
  }
  if (options.files.empty()) return Usage();

  std::unique_ptr<COutlookShimServices> services = MakeCommandLineServices(options.dataDir);
  MessageThumbprints engine;
  engine.Initialize(services.get());

  int status = 0;
  std::string json = "[";
  QrvString body;
  for (size_t f = 0; f < options.files.size(); ++f) {
    const std::string& file = options.files[f];
    std::string error;
    std::unique_ptr<QrvMessage> message = LoadMessageFile(file, options.raw, error);
    if (!message) {
      std::fprintf(stderr, "qrv thumbprints: %s: %s\n", file.c_str(), error.c_str());
      status = 1;
      continue;
    }
    QrvStringMap* table = message->getThumbprints(&engine, message->getLanguageMask(), true);
    if (options.send) {
      // Printing comes first: the marker is not part of the printed table.
      QrvStringMap reported;
      table->ForEach([](const char* key, void* value, void* user) {
        static_cast<QrvStringMap*>(user)->Set(key, static_cast<const char*>(value));
      }, &reported);
      reported.Set("A", "J");
      services->ReportThumbprints(&reported);
    }
    if (options.format == Format::kReportBody) {
      table->Set("A", "J");
      BuildReportBody(table, body);
      if (options.files.size() > 1) std::printf("# %s\n", file.c_str());
      std::fwrite(body.CStr(), 1, static_cast<size_t>(body.Length()), stdout);
      continue;
    }
    EntryList list;
    table->ForEach(CollectEntry, &list);
    if (options.format == Format::kJson) {
      if (json.size() > 1) json += ",";
      json += "\n  {\"file\": ";
      JsonString(json, file.c_str());
      json += ", \"entries\": [";
      for (size_t e = 0; e < list.entries.size(); ++e) {
        json += e == 0 ? "\n    [" : ",\n    [";
        JsonString(json, list.entries[e].first.c_str());
        json += ", ";
        JsonString(json, list.entries[e].second.c_str());
        json += "]";
      }
      json += list.entries.empty() ? "]}" : "\n  ]}";
      continue;
    }
    if (options.files.size() > 1) std::printf("# %s\n", file.c_str());
    for (const auto& [key, value] : list.entries) std::printf("%s\t%s\n", key.c_str(), value.c_str());
  }
  if (options.format == Format::kJson) std::printf("%s\n]\n", json.c_str());
  if (options.send && !Thread::WaitForReports(kReportLimitMs + 1000)) {
    std::fprintf(stderr, "qrv thumbprints: reports still running after %d ms\n", kReportLimitMs + 1000);
    status = 1;
  }
  return status;
}

QrvSubcommand reg("thumbprints", "print the thumbprint tables of mail files (RFC 822 or .msg)", Run);

}  // namespace

// qrv junk: the main job. The host starts on the stores, the registered add-in is loaded as
// Outlook loads it, the ITEMs become the Explorer's selection and "Junk" is clicked; then the
// reports are waited for and the add-in is unloaded. Exit 0 when every selected mail item was
// reported (HTTP 200) and moved; otherwise 1, with a line per item that was skipped, not
// reported or not moved on standard error.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addin/COutlookShimServices.h"
#include "apps/posix/AddinSession.h"
#include "apps/AppSupport.h"
#include "apps/CommandLine.h"
#include "apps/Subcommand.h"
#include "host/posix/MaildirStore.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "net/Deployment.h"
#include "net/InstallationIdentity.h"
#include "net/ThumbprintReport.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

constexpr int kHttpOk = 200;

const QrvOption kOptions[] = {
    kStoreOption,
    kHostVersionOption,
    {"dry-run", 0, nullptr,
     "print for each item the request that would be sent (request line\n"
     "and body); send nothing, move nothing, load no add-in"},
};

const char kNotes[] =
    "The add-in must be registered first (qrv register); the report server is the\n"
    "\"Report Server Host\" value of its settings in the registry file. The exit status is 0\n"
    "only when every mail item was reported and moved.\n";

const QrvCommandHelp kHelp = {
    "junk", "--store DIR [--store DIR ...] [--version TEXT] [--dry-run] ITEM...",
    "Reports the ITEMs (message files in cur/ or new/ of the stores) as junk, exactly as the\n"
    "add-in's \"Junk\" button does in Outlook: each mail item is captured, thumbprinted,\n"
    "reported to the report server and moved to the first store's Deleted Items (or Trash).\n"
    "Items that are not mail (meeting requests, tasks, reports, posts) are left alone.",
    kOptions, kEnvRegistry | kEnvDataDir | kEnvAppData, kNotes};

// What would leave the machine for one item: the request line with its query, and the body.
bool PrintDryRun(const std::string& item, MessageThumbprints& engine, const QrvString& identity) {
  if (ItemClassOfFile(item) != olMail) {
    std::printf("# %s: not a mail item; nothing would be sent or moved\n", item.c_str());
    return true;
  }
  std::string error;
  std::string bytes;
  std::unique_ptr<QrvMessage> message;
  if (ReadInputBytes(item, bytes, error)) message = LoadMessageBytes(std::move(bytes), false, error);
  if (!message) {
    std::printf("# %s: no message could be built (%s); nothing would be sent, the item would be moved\n",
                item.c_str(), error.c_str());
    return true;
  }
  QrvStringMap* table = message->getThumbprints(&engine, message->getLanguageMask(), true);
  table->Set("A", "J");
  QrvString body;
  BuildReportBody(table, body);
  QrvString query = BuildReportQuery(identity, body, ReportClockMillis());
  std::printf("# %s\n%s http://%s/tpreport?%s\n", item.c_str(), body.IsEmpty() ? "GET" : "POST",
              GetReportServerHost().CStr(), query.CStr());
  std::fwrite(body.CStr(), 1, static_cast<size_t>(body.Length()), stdout);
  std::printf("\n");
  return true;
}

int DryRun(const std::vector<std::string>& items) {
  COutlookShimServices services;
  MessageThumbprints engine;
  engine.Initialize(&services);
  QrvString identity;
  ReadInstallationIdentity(0, identity, false, false);  // none yet: the report would say eguid=0
  for (const std::string& item : items) PrintDryRun(AbsolutePath(item), engine, identity);
  return kExitOk;
}

// One line per mail item on standard output when it went well, on standard error when not.
bool Account(AddinSession& session, const std::string& item, int64_t reportsAtEnd) {
  if (ItemClassOfFile(item) != olMail) {
    std::fprintf(stderr, "%s: skipped: not a mail item\n", item.c_str());
    return true;
  }
  ItemTrace& trace = session.Traces()[item];
  if (!trace.messageTaken) {
    std::fprintf(stderr, "%s: not reported and not moved: its message could not be opened\n", item.c_str());
    return false;
  }
  int64_t end = trace.endReport >= 0 ? trace.endReport : reportsAtEnd;
  int32_t status = end > trace.firstReport ? session.ReportStatus(trace.firstReport) : -2;
  bool ok = true;
  if (status == -2) {
    std::fprintf(stderr, "%s: not reported: no message could be built from it\n", item.c_str());
    ok = false;
  } else if (status != kHttpOk) {
    std::fprintf(stderr, "%s: not reported: %s\n", item.c_str(),
                 status == 0 ? "no answer in time" : status < 0 ? "the server could not be reached"
                                                                 : ("HTTP status " + std::to_string(status)).c_str());
    ok = false;
  }
  if (trace.movedTo.empty()) {
    std::fprintf(stderr, "%s: not moved: %s\n", item.c_str(),
                 trace.moveError.empty() ? "the move failed" : trace.moveError.c_str());
    ok = false;
  }
  if (ok) std::printf("%s: reported (HTTP 200), moved to %s\n", item.c_str(), trace.movedTo.c_str());
  return ok;
}

int Run(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  if (int code; !ParseCommandLine(kHelp, args, parsed, &code)) return code;
  if (!parsed.Has("store") || parsed.operands.empty())
    return UsageError(kHelp.name, "--store DIR and at least one ITEM are needed");
  AddinSession session(parsed.Values("store"), parsed.Value("version"));
  std::string error;
  if (!session.Host().Select(parsed.operands, &error)) {
    std::fprintf(stderr, "qrv junk: %s\n", error.c_str());
    return kExitFailure;
  }
  std::vector<std::string> items;
  for (const std::string& item : parsed.operands) items.push_back(AbsolutePath(item));
  if (parsed.Has("dry-run")) return DryRun(items);
  if (!session.Load()) return kExitFailure;
  // A progress line on a terminal: long selections take a while.
  size_t done = 0;
  bool terminal = isatty(STDERR_FILENO) != 0 && items.size() > 1;
  session.SetProgress([&](const std::string&) {
    if (terminal) std::fprintf(stderr, "\r[%zu/%zu] reported and moved", ++done, items.size());
  });
  if (!session.Host().ClickButton("Junk")) {
    std::fprintf(stderr, "qrv junk: the add-in's bar has no \"Junk\" button\n");
    return kExitFailure;
  }
  if (terminal) std::fprintf(stderr, "\r[%zu/%zu] waiting for the answers\n", done, items.size());
  session.WaitForReports();
  int64_t reports = session.ReportCount();
  bool ok = true;
  for (const std::string& item : items) ok = Account(session, item, reports) && ok;
  ok = session.Unload() && ok;
  return ok ? kExitOk : kExitFailure;
}

QrvSubcommand reg("junk", "report message files as junk through the add-in, as the Junk button does", Run);

}  // namespace

// qrv thumbprints: computes each message's thumbprint table exactly as the Junk command does
// (collaborative profile) and prints it (see apps/ThumbprintPrinters.h for the outputs);
// with --send also reports it. Inputs: apps/MessageInputs.h.
//
// A message that cannot be read is reported on standard error by name and the exit code is
// then 1, after the other messages were handled. Only --send may create folders or the
// installation identity in the user's home; every other run only reads.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "addin/COutlookShimServices.h"
#include "apps/AppSupport.h"
#include "apps/CommandLine.h"
#include "apps/MessageInputs.h"
#include "apps/OrderedWorkers.h"
#include "apps/Subcommand.h"
#include "apps/ThumbprintPrinters.h"
#include "apps/ThumbprintSend.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "net/ThumbprintReport.h"
#include "support/QrvDirs.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

constexpr long kMaxJobs = 64;                   // more workers than this only add memory
constexpr size_t kProgressMinMessages = 300;    // shorter runs end before a progress line helps

// Each entry gives the long name, the short letter (0 for none), the argument name (null for a
// flag) and the help text shown by --help.
const QrvOption kOptions[] = {
    {"raw", 0, nullptr, "parse each file directly as the RFC 822 message\n"
                        "instead of capturing it as the add-in does\n"
                        "(see Modes)"},
    {"report-body", 0, nullptr, "print the exact report body instead of the table"},
    {"json", 0, nullptr, "print a JSON array of {\"file\", \"entries\"}"},
    {"send", 0, nullptr, "also report each table to the report server, as\n"
                         "the Junk command does; one line on standard error\n"
                         "for each report that failed, a summary at the end"},
    {"server", 0, "HOST[:PORT]", "with --send: report to this server instead of\n"
                                 "the setting \"Report Server Host\""},
    {"mbox", 0, nullptr, "the files are mbox folders: one table per message"},
    {"jobs", 'j', "N", "compute tables in N threads (default 1); the\n"
                       "output is the same as with one"},
    {"data", 0, "DIR", "the data folder (collab/, common/) to use instead\n"
                       "of the installed one"},
};

const char kDescription[] =
    "Computes the thumbprint table of each mail message, as the add-in's Junk command\n"
    "does before it reports the message, and prints it. FILE may be an RFC 822\n"
    "message, a .msg file, '-' for standard input, a Maildir folder (one table per\n"
    "message of cur/ and new/, in file-name order) or, with --mbox, an mbox folder\n"
    "(one table per message).";

const char kNotes[] =
    "Output:\n"
    "  One KEY<TAB>VALUE line per entry, in the table's order (the order of the\n"
    "  report). In values a TAB, line feed, carriage return and backslash are\n"
    "  written \\t, \\n, \\r and \\\\, so that each entry stays on one line; --json and\n"
    "  --report-body give the values exactly. With several messages each table\n"
    "  follows a line '# FILE' (an mbox message: '# FILE:N', N from 1; a Maildir\n"
    "  message: '# PATH').\n"
    "\n"
    "Modes:\n"
    "  By default each message goes through the capture: it is opened as a mail\n"
    "  store item and rebuilt from the item's properties, as the add-in does in the\n"
    "  mail program. Only what the store keeps survives: the transport headers, the\n"
    "  plain and HTML bodies and the attachments' names and headers; attachment\n"
    "  bodies are empty. Use it to see exactly what the Junk command would report.\n"
    "  --raw parses the file itself as the message, with its attachment contents:\n"
    "  use it for messages that never were in a mail store, or to study the engine.\n"
    "  With --raw a file that does not look like a mail message gets a warning; its\n"
    "  table is printed all the same.\n"
    "\n"
    "Examples:\n"
    "  qrv thumbprints message.eml\n"
    "  qrv thumbprints --mbox -j 4 ~/mail/spam.mbox\n"
    "  qrv thumbprints --send --server reports.example.net:8080 - < message.eml\n";

const QrvCommandHelp kHelp = {"thumbprints", "[OPTION]... FILE...", kDescription, kOptions,
                              kEnvRegistry | kEnvDataDir | kEnvAppData | kEnvProxy, kNotes};

// Filled by ParseOptions. Format is exactly one of the three outputs, jobs lies in 1..kMaxJobs,
// and a --server value is only accepted together with --send.
struct Options {
  bool raw = false;
  bool send = false;
  bool mbox = false;
  ThumbprintFormat format = ThumbprintFormat::kTable;
  std::string dataDir;
  std::string server;
  int jobs = 1;
  std::vector<std::string> operands;
};

bool ValidServer(const std::string& server) {
  return !server.empty() && server.find_first_of("/?#@ \t\r\n") == std::string::npos;
}

// False with *exitCode set when the command must not run.
bool ParseOptions(const std::vector<std::string>& args, Options& options, int* exitCode) {
  QrvParsedArgs parsed;
  if (!ParseCommandLine(kHelp, args, parsed, exitCode)) return false;
  const bool body = parsed.Has("report-body");
  const bool json = parsed.Has("json");
  *exitCode = kExitUsage;
  if (body && json) return UsageError(kHelp.name, "--json and --report-body exclude each other"), false;
  options.format = body ? ThumbprintFormat::kReportBody : json ? ThumbprintFormat::kJson
                                                              : ThumbprintFormat::kTable;
  options.raw = parsed.Has("raw");
  options.send = parsed.Has("send");
  options.mbox = parsed.Has("mbox");
  options.dataDir = parsed.Value("data");
  options.server = parsed.Value("server");
  if (parsed.Has("data") && options.dataDir.empty())
    return UsageError(kHelp.name, "--data needs a folder"), false;
  // Refuses --server without --send, and a value that fails ValidServer; an empty value fails
  // ValidServer too.
  if (parsed.Has("server") && (!options.send || !ValidServer(options.server)))
    return UsageError(kHelp.name, "--server needs --send and a HOST[:PORT]"), false;
  long jobs = 1;
  // ParseNumber keeps the value within 1..kMaxJobs. Without -j the default of 1 stays.
  if (parsed.Has("jobs") && !ParseNumber(parsed.Value("jobs"), 1, kMaxJobs, &jobs))
    return UsageError(kHelp.name, "-j needs a number from 1 to " + std::to_string(kMaxJobs)), false;
  options.jobs = static_cast<int>(jobs);
  options.operands = parsed.operands;
  if (options.operands.empty()) return UsageError(kHelp.name, "no FILE given"), false;
  return true;
}

// Holds the expanded inputs and a single engine that every worker uses. Run calls Compute(i) on
// worker threads once per index, and Compute returns only text and flags, which Run's consumer
// writes. A call touches only m_inputs[index] of the inputs, so workers never share an input.
class ThumbprintRun {
 public:
  ThumbprintRun(const Options& options, std::vector<MessageInput> inputs,
                COutlookShimServices* services)
      : m_options(options), m_inputs(std::move(inputs)) {
    // The engine is initialised once, before any worker can use it.
    m_engine.Initialize(services);
    // Separator labels are used when any input is marked as a collection member or when there are
    // several inputs; a single plain file gets none.
    for (const MessageInput& input : m_inputs) m_labels = m_labels || input.collection;
    m_labels = m_labels || m_inputs.size() > 1;
  }

  size_t Count() const { return m_inputs.size(); }

  // Runs on a worker: everything about one message, as text for the consumer.
  JobResult Compute(size_t index) {
    MessageInput& input = m_inputs[index];
    JobResult result;
    // Bytes are read on the worker, so a message occupies memory only while it is computed. An
    // error recorded during expansion skips the read, and an input without a path is used with the
    // bytes it already holds.
    if (input.error.empty() && !input.path.empty()) ReadInputBytes(input.path, input.bytes, input.error);
    if (!input.error.empty()) return Failure(input, input.error);
    // Warnings look at the raw bytes, so they must be checked before the bytes are moved into the
    // loader.
    Warn(input, result);
    std::string error;
    std::unique_ptr<QrvMessage> message = LoadMessageBytes(std::move(input.bytes), m_options.raw, error);
    // Puts the moved-from string into a known empty state.
    input.bytes = std::string();
    if (!message) return Failure(input, error);
    // Computed with the message's own language mask.
    QrvStringMap* table = message->getThumbprints(&m_engine, message->getLanguageMask(), true);
    const std::string* label = m_labels ? &input.label : nullptr;
    ThumbprintEntries entries;
    // Entries are collected before the marker is set, so table and JSON outputs never contain "A".
    // The report-body output needs no entries.
    if (m_options.format != ThumbprintFormat::kReportBody) entries = CollectEntries(*table);
    // The marker is added only where the text must match the report: the report-body output and
    // the report that is sent.
    if (m_options.format == ThumbprintFormat::kReportBody || m_options.send) {
      table->Set("A", "J");  // the action marker: sets the letter, writes no line
    }
    if (m_options.send) {
      std::string reason;
      result.reported = true;
      // Sent synchronously on this worker, so with -j N up to N reports can be in progress at
      // once. The failure line goes into result.err, and the consumer prints it in input order.
      result.reportFailed = !SendThumbprintReport(table, m_options.server, reason);
      if (result.reportFailed) result.err += "qrv thumbprints: " + input.label + ": report failed: " + reason + "\n";
    }
    switch (m_options.format) {
      case ThumbprintFormat::kTable: result.out = FormatTable(entries, label); break;
      case ThumbprintFormat::kJson: result.out = FormatJsonItem(input.label, entries); break;
      case ThumbprintFormat::kReportBody: {
        QrvString body;
        BuildReportBody(table, body);
        // The view covers exactly Length() bytes, so the body is not cut short at an embedded zero
        // byte.
        result.out = FormatReportBody(std::string_view(body.CStr(), static_cast<size_t>(body.Length())), label);
        break;
      }
    }
    return result;
  }

 private:
  // A message that cannot be read or loaded gives no standard output, only one line for standard
  // error. It sets failed, so Run ends with exit code 1 once the other messages are done.
  static JobResult Failure(const MessageInput& input, const std::string& reason) {
    JobResult result;
    result.failed = true;
    result.err = "qrv thumbprints: " + input.label + ": " + reason + "\n";
    return result;
  }

  // Gives at most one warning per message. A file that looks like an mbox, read without --mbox,
  // takes precedence and returns early. Otherwise, with --raw only, a non-empty reason from
  // NotAMailMessage becomes the warning. Neither case stops the computation.
  void Warn(const MessageInput& input, JobResult& result) const {
    const std::string prefix = "qrv thumbprints: " + input.label + ": warning: ";
    if (!m_options.mbox && LooksLikeMbox(input.bytes)) {
      result.err += prefix + "starts with a \"From \" line like an mbox; read as one message "
                             "(--mbox splits it)\n";
      return;
    }
    if (!m_options.raw) return;
    const std::string reason = NotAMailMessage(input.bytes);
    if (!reason.empty()) result.err += prefix + reason + "; the table is printed all the same\n";
  }

  // Refers to Run's local Options, which outlives the run object.
  const Options& m_options;
  std::vector<MessageInput> m_inputs;
  MessageThumbprints m_engine;
  bool m_labels = false;
};

// Parses the options, sets directory creation and resolves the data folder, then expands the
// operands into inputs and hands them to ThumbprintRun. RunInOrder runs Compute on the workers and
// passes each result to the consumer lambda together with its index, which the lambda uses for the
// progress count.
int Run(const std::vector<std::string>& args) {
  Options options;
  int exitCode = kExitOk;
  if (!ParseOptions(args, options, &exitCode)) return exitCode;
  // Set before the data folder and services are resolved, so that a run without --send does not
  // create anything in the home folder.
  SetDirectoryCreation(options.send);  // only a run that reports may write to the home folder
  std::string dataDir, error;
  if (!DataDirForRun(options.dataDir, dataDir, error)) {
    std::fprintf(stderr, "qrv thumbprints: %s\n", error.c_str());
    return kExitFailure;
  }
  std::vector<MessageInput> inputs;
  // An input may already carry an error after expansion; Compute then reports that error in place
  // of the message.
  ExpandOperands(options.operands, options.mbox, inputs);

  std::unique_ptr<COutlookShimServices> services = MakeCommandLineServices(dataDir);
  ThumbprintRun run(options, std::move(inputs), services.get());
  // Progress lines appear only for runs of at least kProgressMinMessages and only when standard
  // error is a terminal. Redirected error output never receives the carriage-return lines.
  const bool progress = run.Count() >= kProgressMinMessages && ::isatty(STDERR_FILENO);
  int status = kExitOk;
  size_t reports = 0, reportFailures = 0;
  const bool json = options.format == ThumbprintFormat::kJson;
  bool firstItem = true;  // JSON items are made without the comma; the order decides
  if (json) std::fwrite(kJsonStart.data(), 1, kJsonStart.size(), stdout);
  // For each result the consumer erases the progress line, prints the result's error lines and
  // counts failures and reports. It then writes the output and redraws the progress line as i+1 of
  // Count.
  RunInOrder(run.Count(), options.jobs, [&run](size_t i) { return run.Compute(i); },
             [&](size_t i, JobResult& result) {
               if (progress) std::fputs("\r\033[K", stderr);
               std::fputs(result.err.c_str(), stderr);
               if (result.failed) status = kExitFailure;
               reports += result.reported ? 1 : 0;
               reportFailures += result.reportFailed ? 1 : 0;
               // A failed message has empty output, so it gets no comma and does not count as the
               // first item. Example: if item 0 fails and items 1 and 2 succeed, item 1 is written
               // bare and item 2 with a leading comma.
               if (json && !result.out.empty()) {
                 if (!firstItem) result.out.insert(result.out.begin(), ',');
                 firstItem = false;
               }
               std::fwrite(result.out.data(), 1, result.out.size(), stdout);
               if (progress) std::fprintf(stderr, "qrv thumbprints: %zu/%zu messages", i + 1, run.Count());
             });
  if (progress) std::fputs("\r\033[K", stderr);
  // The array is closed even when every message failed, giving "[\n]\n".
  if (json) std::fwrite(kJsonEnd.data(), 1, kJsonEnd.size(), stdout);
  // The summary names the server actually used: --server when given, otherwise the setting. Any
  // failed report makes the exit code 1, just as any unreadable message does.
  if (options.send) {
    std::fprintf(stderr, "qrv thumbprints: sent %zu reports to %s, %zu failed\n", reports,
                 ReportServerForRun(options.server).c_str(), reportFailures);
    if (reportFailures > 0) status = kExitFailure;
  }
  return status;
}

// Constructing this object adds the command to the list that main searches.
QrvSubcommand reg("thumbprints", "print (and report) the thumbprint tables of mail messages", Run);

}  // namespace

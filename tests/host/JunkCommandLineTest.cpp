// qrv junk as a user runs it: exit status, the line per item, --dry-run.
#include <sys/wait.h>

#include <cstdio>

#include "AddinWorld.h"

namespace {

// One run of qrv: its exit code (-1 when it did not exit normally, as when a signal ends it), all
// of its standard output, and its standard error as read back from a file.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

class JunkCommandLine : public AddinWorld {
 protected:
  // Runs qrv through the shell with the arguments pasted in as they are, so callers quote paths
  // themselves. Standard output is read to end of file before pclose, because pclose waits for the
  // child and a child blocked on a full pipe would never finish. Standard error goes to one file
  // under root that each run truncates, so err holds only this run's lines.
  ProgramRun Qrv(const std::string& arguments) {
    std::string errPath = (root / "stderr.txt").string();
    std::string command = QrvPath() + " " + arguments + " 2>" + errPath;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    // pclose gives the shell's wait status; WIFEXITED and WEXITSTATUS turn a normal exit into its
    // code.
    int status = pclose(pipe);
    return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, TempEnv::Slurp(errPath)};
  }
  // Single quotes keep spaces in the scratch paths from splitting the shell command.
  std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
};

TEST_F(JunkCommandLine, ExitStatusAndLinesPerItem) {
  StartSink();
  fs::path inbox = Folder("P/Inbox");
  fs::path spam = Put(inbox, "1.spam", Sample("spam-html-phone.eml"));
  fs::path meeting = Put(inbox, "2.meeting", Sample("project-review-meeting.msg"));
  std::string store = Quote(root / "profile" / "P");

  // Covers both the --store=value and the --store value forms, and -- before the item paths. The
  // spam is reported and moved. The meeting is only skipped on standard error, and that does not
  // change the zero status.
  ProgramRun ok = Qrv("junk --store=" + store + " -- " + Quote(spam) + " " + Quote(meeting));
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find(spam.string() + ": reported (HTTP 200), moved to "), std::string::npos) << ok.out;
  EXPECT_EQ(ok.err, meeting.string() + ": skipped: not a mail item\n");
  EXPECT_EQ(Reports(), 1u);

  // The server gone: the item is still moved (the report cannot be known to the add-in), and
  // the run says it was not reported.
  fs::path second = Put(inbox, "3.spam", Sample("non-latin-scripts.eml"));
  // With the sink stopped, the report host points at a closed port: the run exits 1, and the item
  // still leaves Inbox.
  sink->Stop();
  ProgramRun failed = Qrv("junk --store " + store + " " + Quote(second));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, second.string() + ": not reported: the server could not be reached\n");
  EXPECT_FALSE(fs::exists(second));

  // A usage error exits 2, whether no items are given or an option is unknown.
  EXPECT_EQ(Qrv("junk --store " + store).status, 2);
  EXPECT_EQ(Qrv("junk --frobnicate " + Quote(second)).status, 2);
  ProgramRun help = Qrv("junk --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
  EXPECT_NE(help.out.find("QRV_REGISTRY"), std::string::npos);
}

TEST_F(JunkCommandLine, DryRunSendsAndMovesNothing) {
  StartSink();
  fs::path inbox = Folder("P/Inbox");
  fs::path spam = Put(inbox, "1.spam", Sample("spam-html-phone.eml"));
  // In a dry run, qrv prints the request it would send instead of sending it.
  ProgramRun run = Qrv("junk --dry-run --store " + Quote(root / "profile" / "P") + " " + Quote(spam));
  EXPECT_EQ(run.status, 0) << run.err;
  // The port is the sink's own, because StartSink wrote it into the report host setting.
  std::string requestLine = "POST http://127.0.0.1:" + std::to_string(sink->Port()) + "/tpreport?eguid=";
  EXPECT_NE(run.out.find(requestLine), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("&version=6.4.3.8225&reported="), std::string::npos);
  // A tab-separated body line that the dry run is expected to print.
  EXPECT_NE(run.out.find("plain\t18005550199\tj\n"), std::string::npos);  // a body line
  // Nothing is moved and nothing reaches the sink.
  EXPECT_TRUE(fs::exists(spam));
  EXPECT_EQ(Reports(), 0u);
}

}  // namespace

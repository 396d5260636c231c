// The qrv thumbprints command's output contract and inputs, run as a separate process on the
// samples and the shared corpus.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QrvProcess.h"

namespace {

// Runs the thumbprints subcommand of qrv with the given operands. The prefix is passed to RunQrv
// unchanged, and the tests below use it for environment settings such as QRV_DATA_DIR or an env
// command.
QrvRun Thumbprints(const std::string& args, const std::string& prefix = "") {
  return RunQrv("thumbprints " + args, prefix);
}

// Both samples are used again below as reference tables: a run on one of them alone gives the text
// that other runs must contain after that file's header.
const std::string kSpam = std::string(QRV_SOURCE_DIR) + "/data/samples/spam-html-phone.eml";
const std::string kIntl = std::string(QRV_SOURCE_DIR) + "/data/samples/non-latin-scripts.eml";
const std::string kCorpus = std::string(QRV_SHARED_DIR) + "/corpus";
// An attachment name taken from a folded Content-Type field: its value holds line breaks.
const std::string kFoldedName = kCorpus + "/py-msg_22.txt";

// Lists the shared corpus as full paths in sorted order, so any run that takes the list as
// operands sees the same order whatever readdir returns. A corpus folder that cannot be opened
// gives an empty list.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  if (DIR* dir = opendir(kCorpus.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The leading-dot test skips ".", ".." and hidden entries; the README and the Python helpers
      // in the folder are not messages.
      if (name[0] == '.' || name == "README.md" || name.ends_with(".py")) continue;
      files.push_back(kCorpus + "/" + name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Puts each word in single quotes with a space before it, so the shell passes each path as one
// argument and callers can append the result straight after an option: {"a", "b c"} gives " 'a' 'b
// c'".
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += " '" + word + "'";
  return text;
}

TEST(ThumbprintsCommandTest, OneFilePrintsKeyTabValueLines) {
  QrvRun r = Thumbprints("--raw " + kSpam);
  ASSERT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  size_t lines = 0;
  // Walks the output line by line. The assert below also requires the last line to end in a
  // newline, because without one find returns npos.
  for (size_t pos = 0; pos < r.out.size();) {
    size_t end = r.out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = r.out.substr(pos, end - pos);
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
    // rfind from position 0 can only match at the start, so this checks that no line begins with
    // "A\t".
    EXPECT_NE(line.rfind("A\t", 0), 0u) << "the action marker is not printed";
    pos = end + 1;
    ++lines;
  }
  EXPECT_NE(r.out.find("plain.NM.0\t"), std::string::npos);
  EXPECT_NE(r.out.find("plain.DT.1\tpharma-discount-store.com\n"), std::string::npos);
  // A single operand gets no "# FILE" header.
  EXPECT_EQ(r.out.find("# "), std::string::npos);
}

// Operands are handled in order: the missing one in the middle still lets the third file print,
// the exit status becomes 1, and the failure goes only to standard error.
TEST(ThumbprintsCommandTest, SeveralFilesGetHeadersAndAMissingFileFailsAfterTheOthers) {
  QrvRun r = Thumbprints("--raw " + kSpam + " /nonexistent/mail.eml " + kIntl);
  EXPECT_EQ(r.status, 1);
  // The first header must be at offset 0, so nothing may be printed before the first table.
  EXPECT_EQ(r.out.rfind("# " + kSpam + "\n", 0), 0u);
  EXPECT_NE(r.out.find("# " + kIntl + "\n"), std::string::npos);
  EXPECT_EQ(r.out.find("/nonexistent"), std::string::npos);
  // The file is named once, with the system's reason.
  EXPECT_EQ(r.err, "qrv thumbprints: /nonexistent/mail.eml: No such file or directory\n");
}

TEST(ThumbprintsCommandTest, ReportBodyAndJson) {
  QrvRun body = Thumbprints("--raw --report-body " + kSpam);
  ASSERT_EQ(body.status, 0);
  EXPECT_NE(body.out.find("\tj\n"), std::string::npos);
  EXPECT_EQ(body.out.find("A\tJ"), std::string::npos);  // the marker sets the letters, writes no line
  QrvRun json = Thumbprints("--raw --json " + kSpam);
  ASSERT_EQ(json.status, 0);
  // JSON output is an array of objects, one per file, each opening with its "file" member. Each
  // entry is a two-element array of key and value, and the text ends with "]" and a newline.
  EXPECT_EQ(json.out.rfind("[\n  {\"file\": \"", 0), 0u);
  EXPECT_NE(json.out.find("[\"plain.DT.1\", \"pharma-discount-store.com\"]"), std::string::npos);
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
}

TEST(ThumbprintsCommandTest, UsageErrors) {
  // Each of these must exit with status 2 and a prefixed message: no operand, an unknown option,
  // --json together with --report-body, a worker count that is zero or not a number, --server
  // without --send, an empty server, and --data with no folder.
  for (const char* args : {"", "--bogus x.eml", "--json --report-body x.eml", "-j 0 x.eml",
                           "-j x x.eml", "--server=h:1 x.eml", "--send --server= x.eml",
                           "--data"}) {
    QrvRun r = Thumbprints(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("qrv thumbprints: "), std::string::npos) << args;
  }
}

// A value with line breaks keeps each entry on one line in the table, and exact in JSON.
TEST(ThumbprintsCommandTest, TableEscapesLineBreaksTabsAndBackslashesInValues) {
  // The path is single-quoted because the command line goes through the shell. In the table, a
  // line break inside a value is written as a backslash followed by n (the C++ literal "\\n"), so
  // the folded attachment name stays on its entry's line.
  QrvRun table = Thumbprints("--raw '" + kFoldedName + "'");
  ASSERT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("\twibble.JPG\"\\n ; x-mac-type=\"4A504547\"\\n ; x-mac-creator="),
            std::string::npos)
      << table.out;
  // Every line must hold exactly one tab, the one between key and value, so a tab inside a value
  // has to be escaped too.
  for (size_t pos = 0, end; (end = table.out.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = table.out.substr(pos, end - pos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
  }
  QrvRun json = Thumbprints("--raw --json '" + kFoldedName + "'");
  // JSON keeps the value exact through standard string escapes: the quote becomes \" and the line
  // break becomes \n.
  EXPECT_NE(json.out.find("wibble.JPG\\\"\\n ; x-mac-type"), std::string::npos);
}

TEST(ThumbprintsCommandTest, StandardInputIsAMessageInBothModes) {
  // The empty mode is the default form. In both modes, the operand "-" with the file redirected to
  // standard input must give the same output as naming the file.
  for (const char* mode : {"", "--raw "}) {
    QrvRun file = Thumbprints(std::string(mode) + kSpam);
    QrvRun piped = Thumbprints(std::string(mode) + "- < " + kSpam);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, file.out) << mode;
  }
}

// Every corpus message written into one mbox (with ">From " escapes) gives the tables of the
// files themselves, "# FILE:N" before each.
TEST(ThumbprintsCommandTest, MboxOfTheCorpusGivesOneTablePerMessage) {
  ScratchDir dir;
  std::string mbox;
  std::vector<std::string> files;
  for (const std::string& file : CorpusFiles()) {
    const std::string text = ReadWholeFile(file);
    if (text.empty() || text.back() != '\n') continue;  // an mbox ends every message with LF
    files.push_back(file);
    // Each message starts with a separator line that begins with "From ".
    mbox += "From someone@example.com Sat Jan  3 01:05:34 1996\n";
    // Copies the message line by line. Because the text ends in LF, every find succeeds and end
    // lands just past a newline.
    for (size_t pos = 0, end; pos < text.size(); pos = end) {
      end = text.find('\n', pos) + 1;
      const std::string line = text.substr(pos, end - pos);
      // Any line that reads "From " after a run of zero or more '>' gains one more '>': "From x"
      // becomes ">From x" and ">From x" becomes ">>From x". The --mbox reader must remove exactly
      // one '>', or the tables would differ from those of the files.
      if (line.find_first_not_of('>') != std::string::npos &&
          line.compare(line.find_first_not_of('>'), 5, "From ") == 0)
        mbox += '>';
      mbox += line;
    }
    // A blank line ends each message before the next separator.
    mbox += "\n";
  }
  // Guards against an empty or unreadable corpus, which would let the comparison pass with nothing
  // in it.
  ASSERT_GT(files.size(), 50u);
  dir.Write("corpus.mbox", mbox);
  const std::string path = dir.path + "/corpus.mbox";
  QrvRun split = Thumbprints("--raw --mbox " + path);
  ASSERT_EQ(split.status, 0) << split.err;
  // The expected text is the multi-file run with each "# FILE" header renamed to "# MBOX:N", where
  // N counts from 1 in the order the messages were written. The files vector holds exactly those
  // files, in that order.
  QrvRun separate = Thumbprints("--raw" + Joined(files));
  std::string expected = separate.out;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string from = "# " + files[i] + "\n";
    const std::string to = "# " + path + ":" + std::to_string(i + 1) + "\n";
    // If a header is missing, find returns npos and replace throws std::out_of_range, which fails
    // the test.
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(split.out, expected);
}

// Without --mbox, a file whose first line starts with "From " is one message: no header, a warning
// on standard error and status 0. With --mbox, the same file splits at the second "From " line and
// gives no warning.
TEST(ThumbprintsCommandTest, AFileStartingWithFromIsOneMessageWithAWarning) {
  ScratchDir dir;
  dir.Write("two.mbox", "From a\nSubject: one\n\nbody\n\nFrom b\nSubject: two\n\nbody\n");
  QrvRun whole = Thumbprints("--raw " + dir.path + "/two.mbox");
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out.find("# "), std::string::npos);
  EXPECT_NE(whole.err.find("warning: starts with a \"From \" line like an mbox"), std::string::npos);
  QrvRun split = Thumbprints("--raw --mbox " + dir.path + "/two.mbox");
  EXPECT_NE(split.out.find("# " + dir.path + "/two.mbox:2\n"), std::string::npos);
  EXPECT_EQ(split.err, "");
}

TEST(ThumbprintsCommandTest, MaildirGivesTablesInNameOrderAndOtherFoldersAreErrors) {
  ScratchDir dir;
  const std::string box = dir.path + "/box";
  // A Maildir is a folder with cur, new and tmp subfolders; the empty suffix creates the folder
  // itself.
  for (const char* sub : {"", "/cur", "/new", "/tmp"}) mkdir((box + sub).c_str(), 0755);
  const std::string spam = ReadWholeFile(kSpam);
  const std::string intl = ReadWholeFile(kIntl);
  dir.Write("box/new/2.b", spam);
  // This message is under cur, which sorts before new, so its table comes first even though it was
  // written second.
  dir.Write("box/cur/1.a:2,S", intl);
  // Neither the hidden file in cur nor the file in tmp may yield a table; the check for a third
  // header below covers both.
  dir.Write("box/cur/.hidden", "not a message");
  dir.Write("box/tmp/0.c", "being delivered");
  QrvRun r = Thumbprints("--raw " + box);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = "# " + box + "/cur/1.a:2,S\n";
  const std::string second = "# " + box + "/new/2.b\n";
  EXPECT_EQ(r.out.rfind(first, 0), 0u) << r.out.substr(0, 200);
  EXPECT_NE(r.out.find(second), std::string::npos);
  EXPECT_EQ(r.out.find("# ", 1 + r.out.find(second)), std::string::npos);  // two tables only
  // The text between the two headers must equal the single-file run of that message, which has no
  // header.
  EXPECT_EQ(r.out.substr(first.size(), r.out.find(second) - first.size()),
            Thumbprints("--raw " + kIntl).out);

  // The scratch folder holds box but has no cur or new of its own, so it is not a Maildir. It
  // fails with the system's reason and status 1.
  QrvRun plain = Thumbprints("--raw " + dir.path);
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err, "qrv thumbprints: " + dir.path + ": Is a directory\n");
}

// Many operands in one folder: the folder's listing settles which are plain files, and a
// folder, a Maildir, a link and a missing name among them are still told apart.
TEST(ThumbprintsCommandTest, ManyOperandsOfOneFolderKeepFoldersLinksAndMissingNamesApart) {
  ScratchDir dir;
  const std::string spam = ReadWholeFile(kSpam);
  std::vector<std::string> operands;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "m" + std::to_string(i) + ".eml";
    dir.Write(name, spam);
    operands.push_back(dir.path + "/" + name);
  }
  // box has cur and new but no tmp, and it is still read as a Maildir; plain is an ordinary folder
  // and must fail.
  for (const char* sub : {"/box", "/box/cur", "/box/new", "/plain"}) mkdir((dir.path + sub).c_str(), 0755);
  dir.Write("box/new/1.a", spam);
  // The link points at m0.eml and is labelled by its own path, not by its target's.
  ASSERT_EQ(symlink((dir.path + "/m0.eml").c_str(), (dir.path + "/link.eml").c_str()), 0);
  for (const char* name : {"box", "plain", "link.eml", "missing.eml"}) operands.push_back(dir.path + "/" + name);

  QrvRun r = Thumbprints("--raw" + Joined(operands));
  EXPECT_EQ(r.status, 1);
  const std::string table = Thumbprints("--raw " + kSpam).out;
  // Checks the last plain file, the Maildir message and the link, each header followed directly by
  // the sample's table.
  for (const std::string& label : {dir.path + "/m8.eml", dir.path + "/box/new/1.a", dir.path + "/link.eml"})
    EXPECT_NE(r.out.find("# " + label + "\n" + table), std::string::npos) << label;
  EXPECT_NE(r.err.find(dir.path + "/plain: Is a directory\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.path + "/missing.eml: No such file or directory\n"), std::string::npos) << r.err;
  // The Maildir operand itself gets no header; only its message does.
  EXPECT_EQ(r.out.find("# " + dir.path + "/box\n"), std::string::npos);
}

// Many messages on two workers print exactly what one worker prints, errors included.
TEST(ThumbprintsCommandTest, TwoWorkersGiveTheOutputOfOne) {
  // The missing file at the end gives both runs status 1 and an error line, which must also match.
  const std::string files = Joined(CorpusFiles()) + " /nonexistent.eml";
  for (const char* format : {"", "--json ", "--report-body "}) {
    QrvRun one = Thumbprints(std::string(format) + "-j 1" + files);
    // "-j2" exercises the attached form of the option, next to the separate "-j 1".
    QrvRun two = Thumbprints(std::string(format) + "-j2" + files);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(two.status, 1);
    // The size floor makes sure the corpus was found, so the comparison has content.
    EXPECT_GT(one.out.size(), 5000u);
    // EXPECT_TRUE on the comparison reports only the format on failure, not the two large outputs.
    EXPECT_TRUE(one.out == two.out) << format;
    EXPECT_EQ(one.err, two.err);
  }
}

TEST(ThumbprintsCommandTest, RawWarnsAboutInputThatIsNoMailMessage) {
  ScratchDir dir;
  // The explicit length keeps the NUL bytes; built from the literal alone, the string would stop
  // at the first NUL.
  dir.Write("binary", std::string("\x7f" "ELF\0\0\0", 7));
  dir.Write("prose", "Dear friend,\nthis is no message.\n");
  dir.Write("mail", "Subject: hi\n\nbody\n");
  // Binary data and prose without header fields each get a warning naming the file but still exit
  // with status 0; a message with a Subject field gets no warning.
  for (const char* name : {"binary", "prose"}) {
    QrvRun r = Thumbprints("--raw " + dir.path + "/" + name);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_NE(r.err.find(dir.path + "/" + name + ": warning: "), std::string::npos) << name;
  }
  EXPECT_EQ(Thumbprints("--raw " + dir.path + "/mail").err, "");
}

// A data folder that was asked for must be complete: no silent fall-back to built-in data.
TEST(ThumbprintsCommandTest, MissingOrIncompleteDataFolderIsAnError) {
  ScratchDir dir;
  // The scratch data folder holds only one of the needed files, so the run must name the next file
  // it lacks.
  mkdir((dir.path + "/collab").c_str(), 0755);
  dir.Write("collab/extended_urls.xml", ReadWholeFile(QRV_SOURCE_DIR "/data/collab/extended_urls.xml"));
  // Each case holds the arguments, a prefix for the command (here an environment setting) and the
  // file the error must name.
  struct Case {
    std::string args, prefix, missing;
  } cases[] = {
      {"--data /nonexistent " + kSpam, "", "/nonexistent/collab/extended_urls.xml"},
      {kSpam, "QRV_DATA_DIR=/nonexistent", "/nonexistent/collab/extended_urls.xml"},
      {"--data=" + dir.path + " " + kSpam, "", dir.path + "/common/numeric_match.xml"},
  };
  for (const Case& c : cases) {
    QrvRun r = Thumbprints(c.args, c.prefix);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "");
    // Each failure must print no table at all and must name the missing file with the system's
    // reason.
    EXPECT_NE(r.err.find(c.missing + ": No such file or directory"), std::string::npos) << r.err;
  }
  // Pointing --data at the source tree's own data folder must give the same output as a run with
  // no data option.
  QrvRun full = Thumbprints("--data " + std::string(QRV_SOURCE_DIR) + "/data " + kSpam);
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.out, Thumbprints(kSpam).out);
}

// Only --send may create folders (or the identity) in the home folder.
TEST(ThumbprintsCommandTest, ReadingRunsLeaveTheHomeFolderAlone) {
  ScratchDir home;
  // The XDG variables are unset, and HOME and QRV_COMMON_APPDATA point into the scratch folder, so
  // any file a run creates there would show up.
  const std::string env = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" + home.path +
                          " QRV_COMMON_APPDATA=" + home.path + "/common";
  for (const char* args : {"", "--raw ", "--json ", "--report-body "}) {
    QrvRun r = Thumbprints(std::string(args) + kSpam, env);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  DIR* dir = opendir(home.path.c_str());
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> entries;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.' || entry->d_name[1] > '.') entries.push_back(entry->d_name);
  closedir(dir);
  // The message after << is evaluated only when the expectation fails, so front() is called only
  // on a non-empty list.
  EXPECT_TRUE(entries.empty()) << entries.front();
}

}  // namespace

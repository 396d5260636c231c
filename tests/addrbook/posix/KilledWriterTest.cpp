// A writer killed at any moment of writeAddrBook (a forked child stopped by a signal) leaves
// the old or the new file, complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../AddrBookFixture.h"

using namespace addrbooktest;

// A writer killed at any moment of writeAddrBook leaves the old or the new file, complete.
class KilledWriter : public AddrBook {
 protected:
  static constexpr int kEntries = 5000;
  void SetUp() override {
    AddrBook::SetUp();
    char address[64];
    for (int i = 0; i < kEntries; ++i) {
      snprintf(address, sizeof address, "user%05d@example.com", i);
      book.addNewAddress(address, false, true, false, kSource, true, 0, 0, i);
    }
    path = Path("emailaddr.xml");
    ASSERT_TRUE(book.writeAddrBook(path.c_str()));
  }
  // The target holds a whole book: the declaration, every entry, the closing line.
  void ExpectComplete(const std::string& context) {
    std::string text = TempEnv::Slurp(path);
    EXPECT_EQ(text.rfind(File("").substr(0, 56), 0), 0u) << context;
    ASSERT_GE(text.size(), 12u) << context;
    EXPECT_EQ(text.substr(text.size() - 12), "</contents>\n") << context;
    size_t lines = 0;
    for (size_t pos = text.find("<addr "); pos != std::string::npos;
         pos = text.find("<addr ", pos + 1))
      ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(kEntries)) << context;
    QrvXMLAddrBook check;
    check.load(path.c_str(), kAddNew);
    EXPECT_TRUE(check.containsAddress("user04999@example.com")) << context;
  }
  int Litter() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(env.Dir()))
      count += entry.path().filename().string().rfind("emailaddr.xml.", 0) == 0;
    return count;
  }
  QrvXMLAddrBook book;
  std::string path;
};

// The file-size limit stops the writer by a signal in the middle of its temporary file.
TEST_F(KilledWriter, InTheMiddleOfTheTemporaryFile) {
  const std::string before = TempEnv::Slurp(path);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit noCore = {0, 0}, half = {before.size() / 2, before.size() / 2};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &half);
    book.updateSentCount("user00000@example.com", 1);
    book.writeAddrBook(path.c_str());
    _exit(0);  // not reached: the write past the limit ends the process
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(Litter(), 1);  // the cut temporary file
  EXPECT_EQ(TempEnv::Slurp(path), before);
}

// SIGKILL at moments spread over several rewrites.
TEST_F(KilledWriter, AtAnyMoment) {
  for (int round = 0; round < 6; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {  // rewrites the book, a little different each time, until killed
        book.updateSentCount("user00000@example.com", 1);
        book.writeAddrBook(path.c_str());
      }
    }
    usleep(40000 + round * 23000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ExpectComplete("round " + std::to_string(round));
  }
}

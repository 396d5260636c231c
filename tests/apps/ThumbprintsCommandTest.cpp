// The qrv thumbprints command's output contract, run as a separate process on the samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
  int status;
  std::string out;
};

Result RunQrv(const std::string& args) {
  std::string command = std::string(QRV_BINARY_DIR) + "/src/apps/qrv thumbprints " + args + " 2>/dev/null";
  Result result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

const std::string kSpam = std::string(QRV_SOURCE_DIR) + "/data/samples/spam-html-phone.eml";
const std::string kIntl = std::string(QRV_SOURCE_DIR) + "/data/samples/non-latin-scripts.eml";

TEST(ThumbprintsCommandTest, OneFilePrintsKeyTabValueLines) {
  Result r = RunQrv("--raw " + kSpam);
  ASSERT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  size_t lines = 0;
  for (size_t pos = 0; pos < r.out.size();) {
    size_t end = r.out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = r.out.substr(pos, end - pos);
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
    EXPECT_NE(line.rfind("A\t", 0), 0u) << "the action marker is not printed";
    pos = end + 1;
    ++lines;
  }
  EXPECT_NE(r.out.find("plain.NM.0\t"), std::string::npos);
  EXPECT_NE(r.out.find("plain.DT.1\tpharma-discount-store.com\n"), std::string::npos);
  EXPECT_EQ(r.out.find("# "), std::string::npos);
}

TEST(ThumbprintsCommandTest, SeveralFilesGetHeadersAndAMissingFileFailsAfterTheOthers) {
  Result r = RunQrv("--raw " + kSpam + " /nonexistent/mail.eml " + kIntl);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("# " + kSpam + "\n", 0), 0u);
  EXPECT_NE(r.out.find("# " + kIntl + "\n"), std::string::npos);
  EXPECT_EQ(r.out.find("/nonexistent"), std::string::npos);
}

TEST(ThumbprintsCommandTest, ReportBodyAndJson) {
  Result body = RunQrv("--raw --report-body " + kSpam);
  ASSERT_EQ(body.status, 0);
  EXPECT_NE(body.out.find("\tj\n"), std::string::npos);
  EXPECT_EQ(body.out.find("A\tJ"), std::string::npos);  // the marker sets the letters, writes no line
  Result json = RunQrv("--raw --json " + kSpam);
  ASSERT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("[\n  {\"file\": \"", 0), 0u);
  EXPECT_NE(json.out.find("[\"plain.DT.1\", \"pharma-discount-store.com\"]"), std::string::npos);
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
}

TEST(ThumbprintsCommandTest, UsageErrors) {
  EXPECT_EQ(RunQrv("").status, 2);
  EXPECT_EQ(RunQrv("--bogus " + kSpam).status, 2);
}

}  // namespace

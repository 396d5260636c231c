// The qrv obscure / unobscure / datafile tools, run as a user would.
#include <gtest/gtest.h>

#include <string>

#include "RunShell.h"

namespace {

TEST(ObscureCommand, RoundTripsTexts) {
  int status = 0;
  const std::string obscured = RunShell(kQrv + " obscure '(###) ###-####' 'Phone_Full_###'", &status);
  ASSERT_EQ(0, status);
  std::string args;
  for (size_t start = 0, end; (end = obscured.find('\n', start)) != std::string::npos; start = end + 1)
    args += " '" + obscured.substr(start, end - start) + "'";
  EXPECT_EQ("(###) ###-####\nphone_full_###\n", RunShell(kQrv + " unobscure" + args, &status));
  EXPECT_EQ(0, status);

  const std::string domain = RunShell(kQrv + " obscure --domain Example.COM", &status);
  ASSERT_EQ(28u, domain.size());  // 27 symbols and a line feed
  EXPECT_EQ("example.com\n", RunShell(kQrv + " unobscure --domain '" + domain.substr(0, 27) + "'", &status));

  RunShell(kQrv + " obscure 'tab\there' 2>/dev/null", &status);
  EXPECT_EQ(1, status);  // a text the format cannot carry is reported
  RunShell(kQrv + " obscure 2>/dev/null", &status);
  EXPECT_EQ(2, status);
}

TEST(ObscureCommand, ShippedDataFilesAreWhatTheirSourcesMake) {
  int status = 0;
  const std::string data = QRV_SOURCE_DIR "/data";
  RunShell(kQrv + " datafile numeric " + data + "/common/numeric_match.src --check " + data +
          "/common/numeric_match.xml",
      &status);
  EXPECT_EQ(0, status);
  RunShell(kQrv + " datafile templates " + data + "/collab/extended_urls.src --check " + data +
          "/collab/extended_urls.xml",
      &status);
  EXPECT_EQ(0, status);
  RunShell(kQrv + " datafile templates " + data + "/common/numeric_match.src --check " + data +
          "/collab/extended_urls.xml 2>/dev/null",
      &status);
  EXPECT_EQ(1, status);
  RunShell(kQrv + " datafile numeric /nonexistent/source 2>/dev/null", &status);
  EXPECT_EQ(1, status);
}

// Options are options and errors are errors: --help is not a text to encode, and a text that
// does not decode goes to standard error with exit 1 (not an error line on standard output).
TEST(ObscureCommand, OptionsAndErrorsFollowTheConventions) {
  struct Case {
    const char* command;
    int status;
    const char* out;  // expected standard output; null: not checked
  } cases[] = {
      {" obscure --help", 0, nullptr},
      {" unobscure --help", 0, nullptr},
      {" obscure --bogus x 2>/dev/null", 2, ""},
      {" unobscure --domain=x y 2>/dev/null", 2, ""},
      {" unobscure abc 2>/dev/null", 1, ""},
      {" unobscure ABCDEFG 2>/dev/null", 1, ""},
      {" datafile --help", 0, nullptr},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = RunShell(kQrv + c.command, &status);
    EXPECT_EQ(c.status, status) << c.command;
    if (c.out != nullptr) {
      EXPECT_EQ(c.out, out) << c.command;
    }
    if (c.status == 0) {
      EXPECT_EQ(0u, out.rfind("Usage: qrv ", 0)) << c.command;
    }
  }
  int status = -1;
  const std::string err = RunShell(kQrv + " unobscure abc 2>&1 >/dev/null", &status);
  EXPECT_EQ("qrv unobscure: \"abc\": not an obscured text (value 74 past the end value)\n", err);
  // A text starting with '-' follows "--".
  const std::string dash = RunShell(kQrv + " obscure -- -x", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("-x\n", RunShell(kQrv + " unobscure -- '" + dash.substr(0, dash.size() - 1) + "'", &status));
}

}  // namespace

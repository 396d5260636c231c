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
  // Each output line becomes one single-quoted argument to unobscure, in the same order.
  for (size_t start = 0, end; (end = obscured.find('\n', start)) != std::string::npos; start = end + 1)
    args += " '" + obscured.substr(start, end - start) + "'";
  // The case of the text is not kept: "Phone_Full_###" comes back as "phone_full_###".
  EXPECT_EQ("(###) ###-####\nphone_full_###\n", RunShell(kQrv + " unobscure" + args, &status));
  EXPECT_EQ(0, status);

  const std::string domain = RunShell(kQrv + " obscure --domain Example.COM", &status);
  ASSERT_EQ(28u, domain.size());  // 27 symbols and a line feed
  // substr drops the line feed before the symbols are passed back.
  EXPECT_EQ("example.com\n", RunShell(kQrv + " unobscure --domain '" + domain.substr(0, 27) + "'", &status));

  RunShell(kQrv + " obscure 'tab\there' 2>/dev/null", &status);
  // A tab in the text gives exit status 1, which is a failure rather than a usage error.
  EXPECT_EQ(1, status);  // a text the format cannot carry is reported
  RunShell(kQrv + " obscure 2>/dev/null", &status);
  // With no text to obscure, the exit status is 2, the usage error.
  EXPECT_EQ(2, status);
}

TEST(ObscureCommand, ShippedDataFilesAreWhatTheirSourcesMake) {
  int status = 0;
  const std::string data = QRV_SOURCE_DIR "/data";
  // With --check, the data file built from the source is compared with the shipped file, and a
  // match gives exit status 0.
  RunShell(kQrv + " datafile numeric " + data + "/common/numeric_match.src --check " + data +
          "/common/numeric_match.xml",
      &status);
  EXPECT_EQ(0, status);
  RunShell(kQrv + " datafile templates " + data + "/collab/extended_urls.src --check " + data +
          "/collab/extended_urls.xml",
      &status);
  EXPECT_EQ(0, status);
  // A numeric source checked as templates does not match, which gives exit status 1.
  RunShell(kQrv + " datafile templates " + data + "/common/numeric_match.src --check " + data +
          "/collab/extended_urls.xml 2>/dev/null",
      &status);
  EXPECT_EQ(1, status);
  RunShell(kQrv + " datafile numeric /nonexistent/source 2>/dev/null", &status);
  EXPECT_EQ(1, status);
}

}  // namespace

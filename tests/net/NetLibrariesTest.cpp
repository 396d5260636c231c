// The network libraries are loaded on first use, and their absence is a clean failure of
// the HTTP client and the report sink.
#include "net/NetLibraries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "TestHttpServer.h"
#include "TestSandbox.h"
#include "net/HttpClient.h"
#include "net/QrvDES.h"
#include "net/ReportSink.h"
#include "net/Thread.h"

namespace {

constexpr const char* kNoSuchLibrary = "libqrv-no-such-library.so.7";
// Present in every test process (the programs link zlib), but without our functions.
constexpr const char* kWrongLibrary = "libz.so.1";

// Makes the loaders open another library for the life of the guard.
class OtherSonames {
 public:
  OtherSonames(const char* curl, const char* mhd) {
    SetCurlSonameForTest(curl);
    SetMhdSonameForTest(mhd);
  }
  ~OtherSonames() {
    SetCurlSonameForTest(nullptr);
    SetMhdSonameForTest(nullptr);
  }
};

TEST(NetLibraries, RealLibrariesLoadOnceWithEveryFunction) {
  std::string error = "untouched";
  const CurlApi* curl = LoadCurl(&error);
  ASSERT_NE(curl, nullptr) << error;
  EXPECT_EQ(LoadCurl(nullptr), curl);
  const MhdApi* mhd = LoadMhd(&error);
  ASSERT_NE(mhd, nullptr) << error;
  EXPECT_EQ(LoadMhd(nullptr), mhd);
  EXPECT_EQ(error, "untouched");
  EXPECT_NE(curl->easy_setopt, nullptr);
  EXPECT_NE(curl->free, nullptr);
  EXPECT_NE(mhd->destroy_response, nullptr);
  EXPECT_STREQ(curl->easy_strerror(CURLE_OK), "No error");
  const CryptoApi* crypto = LoadCrypto(&error);
  ASSERT_NE(crypto, nullptr) << error;
  EXPECT_EQ(LoadCrypto(nullptr), crypto);
  EXPECT_NE(crypto->des_ecb_encrypt, nullptr);
}

// Without libcrypto the report identity is the failure value "0" and nothing decrypts;
// with it back, the same identity encrypts and decrypts again.
TEST(NetLibraries, ReportIdentityWithoutLibcryptoIsTheFailureValue) {
  const char* identity = "wnq_13F26C3D0A13504E04F8911D39A0C0305E82C3301";
  QrvString eguid = BuildEncryptedGuid(kReportGuidKey, identity, 1);
  ASSERT_EQ(eguid.Length(), 64);
  DecryptedGuid plain;
  SetCryptoSonameForTest(kNoSuchLibrary);
  EXPECT_STREQ(BuildEncryptedGuid(kReportGuidKey, identity, 1).CStr(), "0");
  EXPECT_FALSE(DecryptEncryptedGuid(kReportGuidKey, eguid.CStr(), plain));
  SetCryptoSonameForTest(kWrongLibrary);
  EXPECT_STREQ(BuildEncryptedGuid(kReportGuidKey, identity, 1).CStr(), "0");
  SetCryptoSonameForTest(nullptr);
  EXPECT_TRUE(BuildEncryptedGuid(kReportGuidKey, identity, 1).Equals(eguid));
  ASSERT_TRUE(DecryptEncryptedGuid(kReportGuidKey, eguid.CStr(), plain));
  EXPECT_EQ(plain.timeMs, 1);
}

// A missing library, and a library without our functions: null, and a reason naming the
// library with the dynamic loader's message. Putting the real name back loads the real one.
TEST(NetLibraries, MissingLibraryOrFunctionIsReportedByName) {
  struct Case {
    const char* soname;
    const char* curlDetail;  // in the reason for libcurl
    const char* mhdDetail;   // in the reason for libmicrohttpd
  };
  const Case cases[] = {
      {kNoSuchLibrary, "No such file", "No such file"},
      {kWrongLibrary, "undefined symbol: curl_global_init", "undefined symbol: MHD_start_daemon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    OtherSonames other(c.soname, c.soname);
    std::string error;
    EXPECT_EQ(LoadCurl(&error), nullptr);
    EXPECT_NE(error.find(std::string("cannot load ") + c.soname), std::string::npos) << error;
    EXPECT_NE(error.find(c.curlDetail), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(LoadMhd(&error), nullptr);
    EXPECT_NE(error.find(c.soname), std::string::npos) << error;
    EXPECT_NE(error.find(c.mhdDetail), std::string::npos) << error;
    EXPECT_EQ(LoadCurl(nullptr), nullptr);  // no reason asked for: still no crash
  }
  EXPECT_NE(LoadCurl(nullptr), nullptr);
  EXPECT_NE(LoadMhd(nullptr), nullptr);
}

// Without libcurl nothing is sent and nothing passes for success: every request fails as a
// connection failure with the loader's reason, and a report thread ends quietly.
TEST(NetLibraries, HttpClientWithoutLibcurlFailsToConnect) {
  TestHttpServer server([](const TestRequest&) {
    TestResponse response;
    response.head = "HTTP/1.0 200 OK";
    response.body = "ok";
    return response;
  });
  ASSERT_TRUE(server.Start());
  {
    OtherSonames other(kNoSuchLibrary, nullptr);
    HttpClient client("test");
    EXPECT_EQ(client.Get(server.Url("/g").c_str(), nullptr, 2000), 0);
    EXPECT_EQ(client.LastError(), kHttpErrorCannotConnect);
    EXPECT_NE(std::string(client.LastErrorText().CStr()).find(kNoSuchLibrary), std::string::npos)
        << client.LastErrorText().CStr();
    EXPECT_EQ(client.Post(server.Url("/p").c_str(), "abc", 3, nullptr, 2000), 0);
    EXPECT_EQ(client.LastError(), kHttpErrorCannotConnect);
    EXPECT_EQ(client.ResponseLength(), 0);

    auto* thread = new HttpThread("agent", server.Url("/t").c_str(), nullptr, "x", 1, 2000);
    thread->SetAutoDelete(true);
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(Thread::WaitForReports(5000));
  }
  EXPECT_TRUE(server.Requests().empty());

  HttpClient client("test");  // the real library again
  EXPECT_EQ(client.Get(server.Url("/g").c_str(), nullptr, 5000), 200);
  EXPECT_TRUE(client.LastErrorText().IsEmpty());
}

// Without libmicrohttpd the sink refuses to start, before its output file exists.
TEST(NetLibraries, ReportSinkWithoutLibmicrohttpdRefusesToStart) {
  TestSandbox box;
  ReportSinkOptions options;
  options.port = 0;
  options.outputPath = box.root + "/out.jsonl";
  {
    OtherSonames other(nullptr, kNoSuchLibrary);
    ReportSink sink(options);
    std::string error;
    EXPECT_FALSE(sink.Start(&error));
    EXPECT_NE(error.find(kNoSuchLibrary), std::string::npos) << error;
    EXPECT_EQ(sink.Port(), 0);
    sink.Stop();
  }
  struct stat info;
  EXPECT_NE(stat(options.outputPath.c_str(), &info), 0);
}

// The point of loading on first use: this test program, linked like the qrv program, does
// not depend on either library.
TEST(NetLibraries, ProgramsDoNotLinkTheNetworkLibraries) {
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string command = "ldd '" + std::string(self, static_cast<size_t>(n)) + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) GTEST_SKIP() << "ldd cannot be run";
  std::string listing;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) listing.append(chunk, got);
  if (pclose(pipe) != 0 || listing.empty()) GTEST_SKIP() << "ldd cannot be run";
  EXPECT_EQ(listing.find("libcurl"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("libmicrohttpd"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("libgnutls"), std::string::npos) << listing;
}

}  // namespace

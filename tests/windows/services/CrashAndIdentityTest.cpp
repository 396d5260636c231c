// The crash handler's minidump, new GUIDs, and the encrypted identity of the Windows build
// against the vector computed with libcrypto on Linux.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "WinTestSupport.h"
#include "model/QrvString.h"
#include "net/DesBlock.h"
#include "net/EncryptedGuidVector.h"
#include "net/InstallationIdentity.h"
#include "net/QrvDES.h"
#include "support/CrashHandler.h"

namespace {

// The child of the crash test: installs the handler and faults.
TEST(CrashChild, Faults) {
  const char* dir = std::getenv("QRV_CRASH_DIR");
  if (dir == nullptr || dir[0] == '\0') GTEST_SKIP() << "runs only as a child";
  InstallCrashHandler("KTRV_OT_Helper", dir);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

TEST(CrashHandler, FaultWritesMinidump) {
  ScratchDir dir;
  int code = RunSelf("CrashChild.Faults", "QRV_CRASH_DIR", dir.Path() + "\\", 60000);
  EXPECT_NE(code, 0);
  std::string dump = ReadWholeFile(dir.File("KTRV_OT_Helper.dmp"));
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  // Without a directory to write to, the crash goes on to the system's handling: no file.
  code = RunSelf("CrashChild.Faults", "QRV_CRASH_DIR", dir.Path() + "\\missing", 60000);
  EXPECT_NE(code, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "\\missing\\KTRV_OT_Helper.dmp"));
}

TEST(CrashHandler, OneBackslashBeforeTheName) {
  char with[kMaxCrashDumpPath + 1], without[kMaxCrashDumpPath + 1];
  ASSERT_TRUE(BuildCrashDumpPath("C:\\Program Files\\Q\\", "KTRV_OT_Helper", with, sizeof with));
  ASSERT_TRUE(BuildCrashDumpPath("C:\\Program Files\\Q", "KTRV_OT_Helper", without, sizeof without));
  EXPECT_STREQ(with, "C:\\Program Files\\Q\\KTRV_OT_Helper.dmp");
  EXPECT_STREQ(without, with);
  EXPECT_FALSE(BuildCrashDumpPath(std::string(300, 'd').c_str(), "x", with, sizeof with));
}

TEST(Identity, GuidsFromTheSystem) {
  QrvString first, second;
  ASSERT_TRUE(NewGuidText(first));
  ASSERT_TRUE(NewGuidText(second));
  EXPECT_FALSE(first.Equals(second));
  ASSERT_EQ(first.Length(), 36);
  for (int32_t i = 0; i < first.Length(); ++i) {
    char c = first.CharAt(i);
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(c, '-');
    else
      EXPECT_TRUE(isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << first.CStr();
  }
  QrvString current = ToCurrentIdentity(first);
  EXPECT_EQ(current.Length(), 41);
}

// The same digits as libcrypto gives on Linux for the same key text, identity and time.
TEST(Identity, EncryptedGuidMatchesLinux) {
  QrvString eguid = BuildEncryptedGuid(kReportGuidKey, kVectorIdentity, kVectorTimeMs);
  EXPECT_STREQ(eguid.CStr(), kVectorEguid);
  DecryptedGuid plain;
  ASSERT_TRUE(DecryptEncryptedGuid(kReportGuidKey, kVectorEguid, plain));
  EXPECT_STREQ(plain.brand.CStr(), "wnq");
  EXPECT_EQ(plain.version, 1);
  EXPECT_EQ(plain.timeMs, kVectorTimeMs);
}

}  // namespace

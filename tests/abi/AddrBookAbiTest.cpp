// Uses the address book the way another program of the product does: through its public
// header only, linked against the add-in module libQrvOutlookHelper.so.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "addrbook/QrvAddrBook.h"

namespace {

// A private registry naming a private shared directory, so the books' layout stays in the
// test's own directory.
class AbiWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qrv-abi-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::ofstream(dir + "/registry.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n"
        << "[HKEY_LOCAL_MACHINE\\Software\\Velquist]\r\n"
        << "\"installpath\"=\"" << dir << "/shared\"\r\n";
    setenv("QRV_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string dir;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(AbiWorld, BookEndToEndThroughTheExportedClasses) {
  QrvXMLAddrBook* book = new QrvXMLAddrBook(&malloc);
  QrvAddressBook* base = book;  // the abstract interface, dispatched through its slots
  base->addNewAddress("Alice@Example.com", false, true, false, abAddrInfoSourceNone, true, 2, 0, 7);
  base->overwriteAddress("example.org", true, false, true, abAddrInfoSourceNone, true, 0, 0, 0);
  base->updateReceivedCount("alice@example.com", 5);
  base->addressState("alice@example.com", false);
  ASSERT_TRUE(base->containsAddress("ALICE@EXAMPLE.COM"));
  abAddrInfo* info = base->getAddressInfo("alice@example.com");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->r, 5);
  EXPECT_FALSE(info->e);
  EXPECT_NE(QrvXMLAddrBook::dirs, nullptr);

  const std::string path = dir + "/emailaddr.xml";
  ASSERT_TRUE(base->writeAddrBook(path.c_str()));
  EXPECT_FALSE(base->writeAddrBook());
  EXPECT_NE(Slurp(path).find(">alice@example.com</addr>"), std::string::npos);

  QrvXMLAddrBook copy(*book);
  book->destroy();  // slot 12
  QrvXMLAddrBook* loaded = new QrvXMLAddrBook();
  loaded->load(path.c_str(), kAddNew);
  EXPECT_TRUE(loaded->containsAddress("alice@example.com"));
  EXPECT_TRUE(loaded->getAddressInfo("example.org")->d);
  EXPECT_FALSE(loaded->getAddressInfo("example.org")->l);
  EXPECT_TRUE(copy.containsAddress("alice@example.com"));
  loaded->removeAddress("alice@example.com");
  loaded->syncAddressBook();
  EXPECT_FALSE(loaded->containsAddress("alice@example.com"));
  QrvAddressBook* asBase = loaded;
  delete asBase;  // the virtual destructor
  EXPECT_NE(QrvXMLAddrBook::dirs, nullptr);  // the copy still holds the layout
}

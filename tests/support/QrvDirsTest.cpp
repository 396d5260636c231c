// The directory layout and its path functions, on '/' paths in a private sandbox.
#include "support/QrvDirs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../net/TestSandbox.h"
#include "model/QrvVector.h"

namespace {

// The per-user folder name that the Layout fixture appends to box.userData.
const char kUserDir[] = "/Quorvane/Zelvo Quorvane Plivet for Outlook";

bool IsDir(const std::string& path) { return IsDirectory(path.c_str()); }

TEST(ParentDir, CutsOneLevelAndStopsAtTheRoot) {
  struct Case {
    const char* path;
    const char* parent;  // null: fails, path unchanged
  } cases[] = {
      {"/a/b", "/a"}, {"/a", "/"},    {"/", nullptr},  {"a/b/", "a"}, {"/a/", "/"},
      {"a", nullptr}, {"", nullptr},  {"a//b", "a/"},  {"/a/b/c.xml", "/a/b"},
  };
  // ParentDir edits path in place and returns whether it cut a level. A trailing separator is
  // dropped first ("a/b/" gives "a", "/a/" gives "/"). A doubled separator leaves one behind
  // ("a//b" gives "a/"). The root, a bare name and an empty path have no parent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QrvString path(c.path);
    EXPECT_EQ(ParentDir(path), c.parent != nullptr);
    // On failure the expected text is the input itself, so this also checks that nothing was
    // modified.
    EXPECT_STREQ(path.CStr(), c.parent != nullptr ? c.parent : c.path);
  }
}

TEST(PathExists, DirectoriesWithOrWithoutSeparatorAndFiles) {
  TestSandbox box;
  std::string file = box.root + "/file.txt";
  TestSandbox::Write(file, "x");
  // One or several trailing separators still find the directory.
  EXPECT_TRUE(PathExists(box.root.c_str()));
  EXPECT_TRUE(PathExists((box.root + "/").c_str()));
  EXPECT_TRUE(PathExists((box.root + "///").c_str()));
  EXPECT_TRUE(PathExists(file.c_str()));
  EXPECT_FALSE(PathExists((box.root + "/missing.xml").c_str()));
  EXPECT_FALSE(PathExists((box.root + "/missing").c_str()));
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists(nullptr));
  // A missing path of 260 bytes or more is not retried with another ending.
  std::string longPath = box.root + "/" + std::string(300, 'd') + "/";
  EXPECT_FALSE(PathExists(longPath.c_str()));
}

TEST(MakeDirs, CreatesEveryMissingLevel) {
  TestSandbox box;
  std::string deep = box.root + "/x/y/z";
  // MakeDirs creates each missing level, succeeds again when all of them exist, and accepts a
  // trailing separator.
  EXPECT_TRUE(MakeDirs(deep.c_str()));
  EXPECT_TRUE(IsDir(box.root + "/x") && IsDir(box.root + "/x/y") && IsDir(deep));
  EXPECT_TRUE(MakeDirs(deep.c_str()));  // already there
  EXPECT_TRUE(MakeDirs((box.root + "/t/").c_str()));
  TestSandbox::Write(box.root + "/file", "x");
  // A regular file in the middle of the path makes it fail. So do a relative path and a single
  // 2,100-byte name component.
  EXPECT_FALSE(MakeDirs((box.root + "/file/sub").c_str()));
  EXPECT_FALSE(MakeDirs("relative/never/there"));
  EXPECT_FALSE(MakeDirs((box.root + "/" + std::string(2100, 'l')).c_str()));
}

TEST(DirectoryHelpers, ListTestAndRemoveWithoutFollowingLinks) {
  TestSandbox box;
  std::string tree = box.root + "/tree";
  std::string outside = box.root + "/outside";
  ASSERT_TRUE(MakeDirs((tree + "/a/b").c_str()));
  ASSERT_TRUE(MakeDirs(outside.c_str()));
  TestSandbox::Write(tree + "/f1", "1");
  TestSandbox::Write(tree + "/a/b/f2", "2");
  TestSandbox::Write(outside + "/keep", "k");
  // tree/link points at outside. Removing the tree must delete the link and leave outside's
  // contents alone.
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);
  QrvStringVector names;
  ASSERT_TRUE(ListDirectory(tree.c_str(), names));
  // The listing order is not relied on. Sorting makes the three names comparable by index, and the
  // count shows that no other entries were listed.
  names.SortStrings(0);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_STREQ(names.At(0)->CStr(), "a");
  EXPECT_STREQ(names.At(1)->CStr(), "f1");
  EXPECT_STREQ(names.At(2)->CStr(), "link");
  EXPECT_FALSE(IsEmptyDirectory(tree.c_str()));
  // The sandbox home starts empty. A regular file is not an empty directory.
  EXPECT_TRUE(IsEmptyDirectory((box.home).c_str()));
  EXPECT_FALSE(IsEmptyDirectory((tree + "/f1").c_str()));
  EXPECT_TRUE(RemoveDirectoryTree(tree.c_str()));
  EXPECT_FALSE(PathExists(tree.c_str()));
  EXPECT_EQ(TestSandbox::Read(outside + "/keep"), "k");
  // A tree that does not exist reports false.
  EXPECT_FALSE(RemoveDirectoryTree((box.root + "/never").c_str()));
}

// Depth is no limit, not even past the longest path the system takes: the chain is made
// level by level relative to the one above, with a file and a link to outside at the bottom.
TEST(DirectoryHelpers, RemovesTreesOfAnyDepth) {
  TestSandbox box;
  const std::string outside = box.root + "/outside";
  ASSERT_TRUE(MakeDirs(outside.c_str()));
  TestSandbox::Write(outside + "/keep", "k");
  for (int depth : {1, 300, 2100}) {  // 2,100 levels of "d/" pass PATH_MAX
    SCOPED_TRACE(depth);
    const std::string tree = box.root + "/deep";
    // mkdir must succeed in every round, which needs the previous round's RemoveDirectoryTree to
    // have removed deep entirely.
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    // Each level is made and opened relative to the descriptor of the one above, so no full path
    // is ever built. The old descriptor is closed once the next is open. A failed open stops the
    // loop, and the ASSERT below catches it.
    int fd = open(tree.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    ASSERT_GE(fd, 0);
    const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    close(file);
    ASSERT_EQ(symlinkat(outside.c_str(), fd, "link"), 0);
    close(fd);
    // The tree is removed through a path with a trailing separator. outside/keep surviving shows
    // that the bottom link was not followed.
    EXPECT_TRUE(RemoveDirectoryTree((tree + "/").c_str()));
    EXPECT_FALSE(PathExists(tree.c_str()));
    EXPECT_EQ(TestSandbox::Read(outside + "/keep"), "k");
  }
  // A path that is itself a link removes nothing, neither the link nor what it points to.
  const std::string link = box.root + "/to-outside";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  EXPECT_FALSE(RemoveDirectoryTree(link.c_str()));
  EXPECT_EQ(TestSandbox::Read(outside + "/keep"), "k");
}

// A role-0 layout with its install directory from the registry and the user's data folder
// from the environment.
class Layout : public ::testing::Test {
 protected:
  // The fixture registers the install directory as the product's "Install Path" string and
  // computes the user data folder without creating it, so tests can see whether the code under
  // test creates it.
  void SetUp() override {
    install = box.root + "/install";
    ASSERT_TRUE(MakeDirs(install.c_str()));
    ASSERT_TRUE(box.SetProductString("Install Path", install));
    userData = box.userData + kUserDir;
  }
  TestSandbox box;
  std::string install;
  std::string userData;
};

TEST_F(Layout, InstallDirectoryRequests) {
  QrvDirs dirs(0, false);
  EXPECT_EQ(dirs.Role(), 0);
  EXPECT_STREQ(dirs.ScopeName(), "all");
  QrvString out;
  EXPECT_TRUE(dirs.GetInstallDir(out));
  EXPECT_EQ(std::string(out.CStr()), install);
  // Passing true adds a trailing separator to the result.
  EXPECT_TRUE(dirs.GetInstallDir(out, true));
  EXPECT_EQ(std::string(out.CStr()), install + "/");
  // The plugins directory is also created under the install directory, as the IsDir check shows.
  EXPECT_TRUE(dirs.GetPluginsDir(out));
  EXPECT_EQ(std::string(out.CStr()), install + "/plugins");
  EXPECT_TRUE(IsDir(install + "/plugins"));
  EXPECT_TRUE(dirs.GetLogFilePath(out, "a.log"));
  EXPECT_EQ(std::string(out.CStr()), install + "/logs/a.log");
  EXPECT_TRUE(dirs.GetLocalSettingsDir(out, true));
  EXPECT_EQ(std::string(out.CStr()), install + "/localsettings/");
}

TEST_F(Layout, DataFilesAreFoundNotCreated) {
  QrvDirs dirs(0, false);
  QrvString out;
  std::string expected = install + "/PluginDefault/collab/extended_urls.xml";
  // The result stays false while the file is missing, even once its directory exists. Only writing
  // the file makes it true.
  EXPECT_FALSE(dirs.GetDataFilePath(out, "collab", "extended_urls.xml"));
  EXPECT_EQ(std::string(out.CStr()), expected);  // the base exists, so the whole path is built
  ASSERT_TRUE(MakeDirs((install + "/PluginDefault/collab").c_str()));
  EXPECT_FALSE(dirs.GetDataFilePath(out, "collab", "extended_urls.xml"));
  EXPECT_EQ(std::string(out.CStr()), expected);
  TestSandbox::Write(expected, "<x/>");
  EXPECT_TRUE(dirs.GetDataFilePath(out, "collab", "extended_urls.xml"));
  EXPECT_EQ(std::string(out.CStr()), expected);
  TestSandbox::Write(install + "/PluginDefault/top.xml", "<x/>");
  // A null subdirectory places the file directly under PluginDefault.
  EXPECT_TRUE(dirs.GetDataFilePath(out, nullptr, "top.xml"));
  EXPECT_EQ(std::string(out.CStr()), install + "/PluginDefault/top.xml");
  ASSERT_TRUE(MakeDirs((install + "/PluginDefault/collab/dynamic").c_str()));
  // This returns true once the dynamic folder exists, even though d.xml does not, unlike
  // GetDataFilePath.
  EXPECT_TRUE(dirs.GetDynamicDataFilePath(out, "collab", "d.xml"));
  EXPECT_EQ(std::string(out.CStr()), install + "/PluginDefault/collab/dynamic/d.xml");
}

TEST_F(Layout, FindDataFileBelowTheUserDataDirectory) {
  QrvDirs dirs(0, false);
  QrvString out;
  // This is false until userData/addrbk/all exists. The file itself never has to exist. A null
  // fourth argument adds the scope name "all" as a level.
  EXPECT_FALSE(dirs.FindDataFile(out, "addrbk", "emailaddr.xml", nullptr, false));
  ASSERT_TRUE(MakeDirs((userData + "/addrbk/all").c_str()));
  EXPECT_TRUE(dirs.FindDataFile(out, "addrbk", "emailaddr.xml", nullptr, false));
  EXPECT_EQ(std::string(out.CStr()), userData + "/addrbk/all/emailaddr.xml");
  // An empty fourth argument adds no level. With the last argument true, a missing directory such
  // as sub/mine is created rather than failing.
  EXPECT_TRUE(dirs.FindDataFile(out, nullptr, "buddyUI.xml", "", true));
  EXPECT_EQ(std::string(out.CStr()), userData + "/buddyUI.xml");
  EXPECT_TRUE(dirs.FindDataFile(out, "sub", "f", "mine", true));
  EXPECT_EQ(std::string(out.CStr()), userData + "/sub/mine/f");
  EXPECT_TRUE(IsDir(userData + "/sub/mine"));
}

TEST_F(Layout, UserDataPathIsCreated) {
  // For role 0 the path gets the subfolder, the scope name "all" and a trailing separator, and the
  // directory is created.
  QrvString path = GetUserDataPath("otlog", 0);
  EXPECT_EQ(std::string(path.CStr()), userData + "/otlog/all/");
  EXPECT_TRUE(IsDir(userData + "/otlog/all"));
}

TEST_F(Layout, DataDirectoryRequestsAndLockFiles) {
  // Constructed with true, the data directory defaults to the install directory, and the per-host,
  // backup and lock folders hang from it.
  QrvDirs dirs(0, true);
  QrvString out;
  EXPECT_TRUE(dirs.GetDataDir(out));
  EXPECT_EQ(std::string(out.CStr()), install);
  EXPECT_TRUE(dirs.GetPerHostDir(out, "mx1"));
  EXPECT_EQ(std::string(out.CStr()), install + "/perhost/mx1/");
  EXPECT_TRUE(dirs.GetBackupDir(out, nullptr));
  EXPECT_EQ(std::string(out.CStr()), install + "/backup/");
  // An OU name goes under backup/perou/ with a trailing separator.
  EXPECT_TRUE(dirs.GetBackupDir(out, "ou"));
  EXPECT_EQ(std::string(out.CStr()), install + "/backup/perou/ou/");
  // The lock name is the source lower-cased, with ':', '\\', '/' and '.' each turned into '_',
  // plus ".lck": "C:\Dir/Some.File" gives "c__dir_some_file.lck".
  dirs.GetLockFilePath(out, "C:\\Dir/Some.File");
  EXPECT_EQ(std::string(out.CStr()), install + "/locks/c__dir_some_file.lck");
  EXPECT_TRUE(IsDir(install + "/locks"));
  // A missing subdirectory returns false, but out still holds the path.
  EXPECT_FALSE(dirs.GetDataSubdir(out, "nothere"));
  EXPECT_EQ(std::string(out.CStr()), install + "/nothere");
}

TEST_F(Layout, DataDirXmlMovesTheDataDirectories) {
  std::string shared = box.root + "/shared";
  // datadir.xml in the install directory redirects the data, report database and spool
  // directories. Its outer element has the same name as the inner one.
  TestSandbox::Write(install + "/datadir.xml",
                     "<datadir><datadir>" + shared + "</datadir><reportdbdir>/r</reportdbdir>"
                     "<pmtaspooldir>//server/spool</pmtaspooldir></datadir>");
  QrvDirs dirs(0, true);
  QrvString out;
  dirs.GetDataDir(out);
  EXPECT_EQ(std::string(out.CStr()), shared);
  EXPECT_TRUE(IsDir(shared));  // created with the layout
  // User data files now go under shared/PluginData.
  EXPECT_TRUE(dirs.FindDataFile(out, nullptr, "f", "", true));
  EXPECT_EQ(std::string(out.CStr()), shared + "/PluginData/f");
  dirs.GetReportDbDir(out);
  // The report and spool paths gain a trailing separator, and a leading "//" is kept.
  EXPECT_STREQ(out.CStr(), "/r/");
  dirs.GetSpoolDir(out);
  EXPECT_STREQ(out.CStr(), "//server/spool/");
}

TEST(LayoutDefaults, WithoutRegistryOrDataFolder) {
  TestSandbox box;
  // An empty XDG_DATA_HOME and a HOME below a regular file leave no usable data folder.
  box.Set("XDG_DATA_HOME", "");
  box.Set("HOME", box.root + "/no/such/home/file.txt");
  TestSandbox::Write(box.root + "/no", "a file where a directory should be");
  QrvDirs dirs(0, false);
  QrvString out;
  dirs.GetDataDir(out);
  // Without the registry entry, the role-0 data directory falls back to a fixed path under /opt.
  EXPECT_STREQ(out.CStr(), "/opt/QuorvaneES/Zelvo Quorvane Plivet for Outlook");
  EXPECT_FALSE(dirs.FindDataFile(out, nullptr, "f", "", false));
  // FindDataFile fails but leaves the fallback's "Application Data" directory in out.
  EXPECT_STREQ(out.CStr(), "/opt/QuorvaneES/Zelvo Quorvane Plivet for Outlook/Application Data");
  // A missing base leaves the bare base in out.
  EXPECT_FALSE(dirs.GetDataFilePath(out, "collab", "extended_urls.xml"));
  EXPECT_STREQ(out.CStr(), "/opt/QuorvaneES/Zelvo Quorvane Plivet for Outlook");
  // Role 1 also uses the scope "all". Role 2 uses "@corporate@" and has its own fallback data
  // directory.
  QrvDirs shared(1, false);
  EXPECT_STREQ(shared.ScopeName(), "all");
  QrvDirs gateway(2, false);
  EXPECT_STREQ(gateway.ScopeName(), "@corporate@");
  gateway.GetDataDir(out);
  EXPECT_STREQ(out.CStr(), "/opt/Quorvane/Gateway/data");
}

TEST(CommonData, VelquistIsCreatedOneLevelDeep) {
  TestSandbox box;
  QrvString out;
  // The file goes one level down in a folder under box.common, and that folder is created.
  ASSERT_TRUE(QrvDirs::GetCommonDataFilePath(out, "reginfo.xml"));
  EXPECT_EQ(std::string(out.CStr()), box.common + "/Velquist/reginfo.xml");
  EXPECT_TRUE(IsDir(box.common + "/Velquist"));
  TestSandbox::Write(box.root + "/blocker", "x");
  // Pointing the common data location at a regular file makes the folder impossible to create, so
  // the call fails.
  box.Set("QRV_COMMON_APPDATA", box.root + "/blocker");
  EXPECT_FALSE(QrvDirs::GetCommonDataFilePath(out, "reginfo.xml"));
}

}  // namespace

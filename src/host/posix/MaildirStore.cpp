// Maildir stores (see MaildirStore.h).
#include "host/posix/MaildirStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Caps how many renamed targets MoveMessageFile tries after the plain name, so a full directory
// ends the loop with an error instead of spinning.
constexpr int kMaxRenameAttempts = 100;  // new unique parts tried when a name is taken
// Separates a Maildir file name's unique part from its flags; the code uses its first occurrence
// in the name.
constexpr const char kFlagsMark[] = ":2,";

// stat follows symbolic links, so a link to a directory counts as one; any stat failure reads as
// "not a directory".
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A path ending in '/' yields an empty name, for example "a/b/" gives "".
std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Gives "/" both for a path directly under the root ("/x") and for a path without any '/';
// otherwise the text before the last '/', so "/s/Inbox/cur/m" gives "/s/Inbox/cur".
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Skips every name starting with '.', which drops "." and ".." as well as hidden entries; a
// directory that cannot be opened gives an empty list. Sorting makes the order independent of
// readdir.
std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// name with ".<n>" added to its unique part (before the flags).
std::string Renamed(const std::string& name, int n) {
  size_t flags = name.find(kFlagsMark);
  std::string unique = flags == std::string::npos ? name : name.substr(0, flags);
  std::string rest = flags == std::string::npos ? std::string() : name.substr(flags);
  return unique + "." + std::to_string(n) + rest;
}

}  // namespace

bool IsMaildir(const std::string& path) {
  return IsDirectory(path + "/cur") && IsDirectory(path + "/new");
}

// Creates each '/'-ended prefix in turn ("/a/b" makes "/a" then "/a/b"); starting at 1 avoids an
// empty prefix for absolute paths. EEXIST is tolerated, so existing parts are fine, and a plain
// file in the way is caught by the closing IsMaildir check.
bool MakeMaildir(const std::string& path) {
  std::string partial;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    partial = path.substr(0, i);
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  for (const char* sub : {"/cur", "/new", "/tmp"})
    if (mkdir((path + sub).c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsMaildir(path);
}

std::vector<MaildirFolder> ListMaildirFolders(const std::string& path) {
  std::vector<MaildirFolder> folders;
  for (const std::string& name : ListNames(path)) {
    // A folder's own message directories are not subfolders, even though they sit beside them.
    if (name == "cur" || name == "new" || name == "tmp") continue;
    std::string child = path + "/" + name;
    if (IsMaildir(child)) folders.push_back(MaildirFolder{name, child});
  }
  return folders;
}

// Example: "/s/Inbox/cur/m" has parent "/s/Inbox/cur", whose leaf is "cur", so the folder is
// "/s/Inbox"; a file in tmp/ gives an empty string.
std::string FolderOfMessageFile(const std::string& path) {
  std::string dir = Parent(path);
  std::string leaf = BaseName(dir);
  if (leaf != "cur" && leaf != "new") return std::string();
  return Parent(dir);
}

std::vector<std::string> ListMessageFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const char* sub : {"/new", "/cur"}) {
    std::string dir = folder + sub;
    for (const std::string& name : ListNames(dir)) {
      struct stat st {};
      std::string file = dir + "/" + name;
      // stat follows links; directories and other non-regular entries are left out.
      if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(file);
    }
  }
  return files;
}

bool IsUnreadMessageFile(const std::string& path) {
  std::string name = BaseName(path);
  size_t flags = name.find(kFlagsMark);
  if (flags == std::string::npos) return true;
  // The search starts after the mark, so an 'S' in the unique part does not count: "x:2,RS" is
  // read, "x:2,R" is unread.
  return name.find('S', flags + std::strlen(kFlagsMark)) == std::string::npos;
}

bool MoveMessageFile(const std::string& path, const std::string& targetFolder,
                     std::string* newPath, std::string* error) {
  std::string name = BaseName(path);
  std::string dir = targetFolder + "/cur/";
  if (path == dir + name) {  // already there: moving an item into its own folder keeps it
    if (newPath != nullptr) *newPath = path;
    return true;
  }
  // Attempt 0 keeps the name; attempts 1 to 99 add ".1" to ".99" to the unique part.
  for (int attempt = 0; attempt < kMaxRenameAttempts; ++attempt) {
    std::string target = dir + (attempt == 0 ? name : Renamed(name, attempt));
    // One rename that fails instead of replacing: the file is in exactly one place.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      if (newPath != nullptr) *newPath = target;
      return true;
    }
    // Only a taken name is worth retrying; any other failure, such as a missing source, ends the
    // move at once.
    if (errno != EEXIST) {
      if (error != nullptr) *error = std::string("cannot move ") + path + " to " + dir + ": " + std::strerror(errno);
      return false;
    }
  }
  if (error != nullptr) *error = std::string("no free name for ") + name + " in " + dir;
  return false;
}

std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails on a missing path, giving the empty result; the buffer is PATH_MAX as realpath
  // needs.
  if (realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

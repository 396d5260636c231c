// Removal of a directory tree of any depth and width.
//
// The walk keeps its own stack on the heap (no recursion) and holds one directory open at
// a time, working relative to it, so neither the depth of the tree nor the length of its
// paths is limited. Symbolic links are removed, never followed: every directory is opened
// with O_NOFOLLOW, and climbing back through ".." checks that it reaches the very
// directory it came from, so a tree renamed or relinked while it is removed cannot lead the
// walk outside of it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/QrvDirs.h"

namespace {

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct DirIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const DirIdentity& o) const { return dev == o.dev && ino == o.ino; }
};

// One directory of the walk: its name in its parent, who it is, and what is left in it.
struct Level {
  std::string name;
  DirIdentity id;
  std::vector<std::string> names;
  size_t next = 0;
};

// Owns a descriptor; closes it on reassignment and destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(-1); }
  void Reset(int fd) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

bool IdentityOf(int fd, DirIdentity& id) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// The names in the open directory fd (without "." and ".."); false when it cannot be read.
bool Names(int fd, std::vector<std::string>& out) {
  int copy = dup(fd);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return false;
  }
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  closedir(dir);
  return true;
}

// Opens the directory name below the open directory fd and pushes it; false when it cannot
// be opened (a link, gone, no permission) or read.
bool Descend(int fd, const std::string& name, Fd& current, std::vector<Level>& stack) {
  const int child = openat(fd, name.c_str(), kOpenDirFlags);
  if (child < 0) return false;
  Level level;
  level.name = name;
  if (!IdentityOf(child, level.id) || !Names(child, level.names)) {
    close(child);
    return false;
  }
  current.Reset(child);
  stack.push_back(std::move(level));
  return true;
}

// Climbs from the finished top level to its parent and removes the top directory there;
// false when the parent is no longer the directory the walk came from.
bool Ascend(Fd& current, std::vector<Level>& stack, bool& ok) {
  const int parent = openat(current.Get(), "..", kOpenDirFlags);
  DirIdentity id;
  if (parent < 0 || !IdentityOf(parent, id) || !(id == stack[stack.size() - 2].id)) {
    if (parent >= 0) close(parent);
    return false;
  }
  current.Reset(parent);
  if (unlinkat(parent, stack.back().name.c_str(), AT_REMOVEDIR) != 0) ok = false;
  stack.pop_back();
  return true;
}

}  // namespace

bool RemoveDirectoryTree(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string top(path);
  while (top.size() > 1 && top.back() == QrvString::kPathSeparator) top.pop_back();
  Fd current(open(top.c_str(), kOpenDirFlags));
  if (current.Get() < 0) return false;  // missing, not a directory, or a link
  std::vector<Level> stack(1);
  if (!IdentityOf(current.Get(), stack[0].id) || !Names(current.Get(), stack[0].names))
    return false;
  bool ok = true;
  while (true) {
    Level& level = stack.back();
    if (level.next < level.names.size()) {
      const std::string name = level.names[level.next++];
      struct stat st;
      if (fstatat(current.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ok = false;
      } else if (S_ISDIR(st.st_mode)) {
        if (!Descend(current.Get(), name, current, stack)) ok = false;
      } else if (unlinkat(current.Get(), name.c_str(), 0) != 0) {
        ok = false;
      }
      continue;
    }
    if (stack.size() == 1) break;
    if (!Ascend(current, stack, ok)) return false;
  }
  current.Reset(-1);
  return rmdir(top.c_str()) == 0 && ok;
}

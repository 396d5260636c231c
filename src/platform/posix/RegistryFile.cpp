/*
 * Keeps the registry in one text file: every read parses a fresh RegistryDocument from disk, and
 * every change goes through Modify, which locks, re-reads, applies a Change lambda and atomically
 * replaces the file. A write happens only when the lambda reports a change. Methods with nothing
 * to do return before taking the lock. A malformed file reads as empty, is reported once per
 * version, and is backed up by the first write before it is replaced.
 */
#include "platform/RegistryFile.h"
#include "platform/PosixIo.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <tuple>

namespace {

// 16 << 20 is 16777216 bytes (16 MiB); a larger file is not read and is treated as malformed.
constexpr off_t kMaxFileSize = 16 << 20;  // settings take kilobytes; more is not our file
constexpr int kMaxBackupTries = 100;      // distinct backup names tried within one second

using FileStamp = std::tuple<std::string, dev_t, ino_t, int64_t, int64_t, off_t>;

// The root name, a backslash and the subkey; an empty subkey gives the root name alone.
std::string FullPath(RegistryRoot root, std::string_view subkey) {
  std::string path = RegistryRootName(root);
  if (!subkey.empty()) path.append("\\").append(subkey);
  return path;
}

// "/a/b" gives "/a", "/a" gives "/", and a name with no slash gives ".".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates parents first by recursing on the part before the last slash; an existing non-directory
// fails, and EEXIST is accepted when another process created the directory in between.
bool MakeDirectories(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash)))
    return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Follows a symbolic link so that the rename replaces the file, not the link.
std::string ResolveLink(const std::string& path) {
  // A link that cannot be resolved is used as given.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Reports a malformed file once per version of it, not at every read.
void Diagnose(const std::string& path, const struct stat& st,
              const RegistryDocument::ParseError& error) {
  static std::mutex mutex;
  static std::set<FileStamp> reported;
  // The stamp changes when the file is rewritten (new inode, time or size), so each new malformed
  // version is reported again while repeated reads of one version stay silent.
  FileStamp stamp{path, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
  std::lock_guard<std::mutex> lock(mutex);
  if (!reported.insert(stamp).second) return;
  std::fprintf(stderr,
               "qrv: registry file %s, line %d: %s; its settings are ignored (the next change "
               "keeps it as %s.bad-<time> and starts a new file)\n",
               path.c_str(), error.line, error.reason.c_str(), path.c_str());
}

// Keeps the current file under a new name; the file itself stays in place until the
// rename of the new version replaces it.
bool KeepBackup(const std::string& path) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int i = 0; i < kMaxBackupTries; ++i) {
    std::string backup = path + ".bad-" + stamp;
    if (i > 0) backup += "-" + std::to_string(i);
    if (link(path.c_str(), backup.c_str()) == 0) return true;
    if (errno == EEXIST) continue;
    // No hard links here: copy by renaming, then the new file takes its place.
    struct stat st;
    // Renaming onto an existing backup would overwrite it, so a taken name moves on to the next
    // suffix.
    if (lstat(backup.c_str(), &st) == 0) continue;
    // After this rename the original name is absent until ReplaceAtomically puts the new file
    // there.
    return rename(path.c_str(), backup.c_str()) == 0;
  }
  return false;
}

bool ReplaceAtomically(const std::string& path, const std::string& text, mode_t mode) {
  std::string dir = DirectoryOf(path);
  // The temporary file lives in the target's directory so the rename stays on one filesystem and
  // is atomic.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The mode is set and the data synced before the rename, so the name never points at partial or
  // unsynced content.
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // The close result is checked too, since a delayed write error can surface there.
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Syncing the directory makes the rename itself durable; its failure is ignored because the new
  // file is already in place.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

// The advisory lock of all writers, held for the lifetime of the object.
class WriterLock {
 public:
  // The lock sits on a separate file because the data file is replaced by rename, and a lock on
  // the old inode would not exclude a writer opening the new one.
  explicit WriterLock(const std::string& path) {
    m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    // A signal interrupting the wait retries; any other error leaves the lock not held.
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~WriterLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// HOME counts only when absolute; otherwise the password entry's directory is used, and an empty
// result means none was found.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

}  // namespace

std::string RegistryFile::DefaultPath() {
  const char* explicitPath = std::getenv("QRV_REGISTRY");
  // A non-empty QRV_REGISTRY wins; XDG_CONFIG_HOME counts only when absolute.
  if (explicitPath != nullptr && explicitPath[0] != '\0') return explicitPath;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/quorvane/registry.reg";
}

RegistryFile::Load RegistryFile::Read(const std::string& path, RegistryDocument* doc) {
  *doc = RegistryDocument();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Load::kMissing : Load::kError;
  struct stat st;
  // A directory or device at the path is an error, not a malformed file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Load::kError;
  }
  std::string text;
  bool ok = true;
  if (st.st_size <= kMaxFileSize) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < text.size()) {
      ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      // End of file before the expected size (the file shrank) ends the loop; text is then cut to
      // what was read.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  close(fd);
  if (!ok) return Load::kError;
  RegistryDocument::ParseError error;
  // An oversize file takes the malformed path, so it is reported and backed up by the next write.
  if (st.st_size > kMaxFileSize) {
    error.reason = "the file is larger than 16 MiB";
  } else if (RegistryDocument::Parse(text, doc, &error)) {
    return Load::kOk;
  }
  Diagnose(path, st, error);
  return Load::kMalformed;
}

RegistryStatus RegistryFile::Modify(const Change& change) {
  std::string path = Path();
  if (path.empty()) return RegistryStatus::kFailed;
  path = ResolveLink(path);
  if (!MakeDirectories(DirectoryOf(path))) return RegistryStatus::kFailed;
  WriterLock lock(path);
  if (!lock.Held()) return RegistryStatus::kFailed;
  RegistryDocument doc;
  // Re-reading under the lock gives the change the latest version written by any other process.
  Load load = Read(path, &doc);
  if (load == Load::kError) return RegistryStatus::kFailed;
  bool changed = false;
  RegistryStatus status = change(doc, &changed);
  // An unchanged document is not written, so a malformed file is neither backed up nor replaced.
  if (!changed) return status;
  mode_t mode = 0600;
  struct stat st;
  // An existing file keeps its permission bits; a new one gets 0600.
  if (load != Load::kMissing && stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // A malformed file read as empty, so the new file holds less than the old; the backup must exist
  // before the replace.
  if (load == Load::kMalformed && !KeepBackup(path)) return RegistryStatus::kFailed;
  if (!ReplaceAtomically(path, doc.Serialize(), mode)) return RegistryStatus::kFailed;
  return status;
}

bool RegistryFile::KeyExists(RegistryRoot root, std::string_view subkey) {
  if (!RegistrySubkeyValid(subkey)) return false;
  // The root always exists; read failures leave the document empty, so the answer is false.
  if (subkey.empty()) return true;
  RegistryDocument doc;
  Read(ResolveLink(Path()), &doc);
  return doc.KeyExists(FullPath(root, subkey));
}

bool RegistryFile::CreateKey(RegistryRoot root, std::string_view subkey) {
  if (!RegistrySubkeyValid(subkey)) return false;
  // Creating a key that already exists still reports success, without rewriting the file.
  if (subkey.empty()) return true;
  std::string full = FullPath(root, subkey);
  return Modify([&](RegistryDocument& doc, bool* changed) {
           *changed = doc.CreateKey(full);
           return RegistryStatus::kOk;
         }) == RegistryStatus::kOk;
}

RegistryStatus RegistryFile::DeleteKey(RegistryRoot root, std::string_view subkey) {
  // The root itself cannot be deleted.
  if (!RegistrySubkeyValid(subkey) || subkey.empty()) return RegistryStatus::kFailed;
  std::string full = FullPath(root, subkey);
  if (!KeyExists(root, subkey)) return RegistryStatus::kNotFound;  // no lock for nothing
  return Modify([&](RegistryDocument& doc, bool* changed) {
    *changed = doc.DeleteKey(full);
    // Another process may have removed the key after the unlocked check, so the result under the
    // lock decides.
    return *changed ? RegistryStatus::kOk : RegistryStatus::kNotFound;
  });
}

std::vector<std::string> RegistryFile::ListSubkeys(RegistryRoot root, std::string_view subkey) {
  if (!RegistrySubkeyValid(subkey)) return {};
  RegistryDocument doc;
  Read(ResolveLink(Path()), &doc);
  return doc.ListSubkeys(FullPath(root, subkey));
}

std::vector<std::pair<std::string, RegistryValue>> RegistryFile::ListValues(
    RegistryRoot root, std::string_view subkey) {
  std::vector<std::pair<std::string, RegistryValue>> values;
  if (!RegistrySubkeyValid(subkey)) return values;
  RegistryDocument doc;
  Read(ResolveLink(Path()), &doc);
  for (const RegistryDocument::Entry* entry : doc.ListValues(FullPath(root, subkey)))
    values.emplace_back(entry->name, entry->value);
  return values;
}

RegistryStatus RegistryFile::ReadValue(RegistryRoot root, std::string_view subkey,
                                       std::string_view name, RegistryValue* out) {
  // An unreadable file fails, while a malformed one reads as empty and gives kNotFound.
  if (!RegistrySubkeyValid(subkey)) return RegistryStatus::kNotFound;
  RegistryDocument doc;
  if (Read(ResolveLink(Path()), &doc) == Load::kError) return RegistryStatus::kFailed;
  const RegistryDocument::Entry* entry = doc.FindValue(FullPath(root, subkey), name);
  if (entry == nullptr) return RegistryStatus::kNotFound;
  if (out != nullptr) *out = entry->value;
  return RegistryStatus::kOk;
}

RegistryStatus RegistryFile::WriteValue(RegistryRoot root, std::string_view subkey,
                                        std::string_view name, const RegistryValue& value) {
  if (!RegistrySubkeyValid(subkey) || !RegistryValueNameValid(name))
    return RegistryStatus::kFailed;
  std::string full = FullPath(root, subkey);
  return Modify([&](RegistryDocument& doc, bool* changed) {
    *changed = doc.SetValue(full, name, value);
    // SetValue fails only when the key is absent, reported as kNotFound.
    return *changed ? RegistryStatus::kOk : RegistryStatus::kNotFound;
  });
}

RegistryStatus RegistryFile::DeleteValue(RegistryRoot root, std::string_view subkey,
                                         std::string_view name) {
  if (!RegistrySubkeyValid(subkey)) return RegistryStatus::kNotFound;
  std::string full = FullPath(root, subkey);
  // A null out makes ReadValue a presence test; a kFailed read still goes on to Modify, which
  // reports the failure.
  if (ReadValue(root, subkey, name, nullptr) == RegistryStatus::kNotFound)
    return RegistryStatus::kNotFound;  // no lock for nothing
  return Modify([&](RegistryDocument& doc, bool* changed) {
    *changed = doc.DeleteValue(full, name);
    return *changed ? RegistryStatus::kOk : RegistryStatus::kNotFound;
  });
}

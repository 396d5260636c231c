// Expanding the operands of `qrv thumbprints` into messages.
//
// Threat model: mbox files and Maildir folders hold mail from anyone. The mbox split makes
// one pass over the bytes and copies each message once; a message is never longer than the
// file, and lines of any length are handled without a limit of their own (the file's size is
// bounded by the reader). Directory listings skip dot files and anything that is not a
// regular file, so a Maildir cannot lead the reader into devices or FIFOs.
#include "apps/MessageInputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "apps/AppSupport.h"

namespace {

constexpr std::string_view kFromLine = "From ";
constexpr size_t kBinaryProbeBytes = 4096;  // a NUL byte this early means it is no text
constexpr char kCompoundFileSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A folder entry the listing itself says is a regular file; false when it cannot tell
// (a link, an unknown type, or a system whose listings carry no types).
bool ListedAsRegularFile(const dirent& item) {
#ifdef _DIRENT_HAVE_D_TYPE
  return item.d_type == DT_REG;
#else
  (void)item;
  return false;
#endif
}

// Operands that a shell pattern made share their folder. One pass over the folder's entries
// tells which of them are regular files, where asking for each operand costs a path look-up
// apiece: on a run over small messages that is a twentieth of the time. An operand the
// listing does not settle (a link, a folder, an unknown type, a name not met) is asked for
// as before. A folder is read only for several operands, and no further than a bounded
// number of entries per operand, so a large folder named by a few operands costs nothing.
class ListedFiles {
 public:
  static constexpr size_t kMinOperands = 8;           // fewer operands in a folder: ask each
  static constexpr size_t kEntriesPerOperand = 16;    // entries read at most, per operand

  explicit ListedFiles(const std::vector<std::string>& operands) {
    std::unordered_map<std::string, std::unordered_set<std::string>> byFolder;
    for (const std::string& operand : operands) {
      const size_t slash = operand.rfind('/');
      std::string folder = slash == std::string::npos ? "." : operand.substr(0, slash + 1);
      std::string name = slash == std::string::npos ? operand : operand.substr(slash + 1);
      if (operand == "-" || name.empty() || name == "." || name == "..") continue;
      byFolder[std::move(folder)].insert(std::move(name));
    }
    for (const auto& [folder, names] : byFolder)
      if (names.size() >= kMinOperands) ReadFolder(folder, names);
  }

  bool IsRegularFile(const std::string& operand) const { return m_files.count(operand) != 0; }

 private:
  void ReadFolder(const std::string& folder, const std::unordered_set<std::string>& names) {
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) return;
    const std::string prefix = folder == "." ? std::string() : folder;
    size_t budget = names.size() * kEntriesPerOperand;
    while (budget-- > 0) {
      const dirent* item = ::readdir(stream);
      if (item == nullptr) break;
      if (ListedAsRegularFile(*item) && names.count(item->d_name) != 0) m_files.insert(prefix + item->d_name);
    }
    ::closedir(stream);
  }

  std::unordered_set<std::string> m_files;  // operands, as written, known to be regular files
};

// Appends the message of one mbox entry, unescaping its ">From " lines.
void AppendUnescaped(std::string_view entry, std::string& out) {
  // The empty line before the next "From " line belongs to the format, not to the message.
  if (entry.size() >= 2 && entry.substr(entry.size() - 2) == "\n\n") entry.remove_suffix(1);
  else if (entry.size() >= 4 && entry.substr(entry.size() - 4) == "\r\n\r\n") entry.remove_suffix(2);
  out.reserve(entry.size());
  size_t pos = 0;
  while (pos < entry.size()) {
    size_t end = entry.find('\n', pos);
    end = end == std::string_view::npos ? entry.size() : end + 1;
    std::string_view line = entry.substr(pos, end - pos);
    const size_t quotes = line.find_first_not_of('>');
    if (quotes != 0 && quotes != std::string_view::npos && line.substr(quotes).starts_with(kFromLine))
      line.remove_prefix(1);
    out.append(line);
    pos = end;
  }
}

void ExpandMaildir(const std::string& dir, std::vector<MessageInput>& inputs) {
  struct Entry {
    std::string name;
    std::string path;
  };
  std::vector<Entry> entries;
  for (const char* sub : {"cur", "new"}) {
    const std::string folder = dir + "/" + sub;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) continue;
    while (const dirent* item = ::readdir(stream)) {
      if (item->d_name[0] == '.') continue;
      const std::string path = folder + "/" + item->d_name;
      if (!ListedAsRegularFile(*item) && !IsRegularFile(path)) continue;
      entries.push_back({item->d_name, path});
    }
    ::closedir(stream);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.name != b.name ? a.name < b.name : a.path < b.path;
  });
  for (Entry& entry : entries) {
    MessageInput input;
    input.label = entry.path;
    input.path = std::move(entry.path);
    input.collection = true;
    inputs.push_back(std::move(input));
  }
}

}  // namespace

std::vector<std::string> SplitMbox(std::string_view text) {
  std::vector<std::string> messages;
  size_t start = std::string_view::npos;  // start of the current message
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (text.substr(pos).starts_with(kFromLine)) {
      if (start != std::string_view::npos) {
        messages.emplace_back();
        AppendUnescaped(text.substr(start, pos - start), messages.back());
      }
      start = end;
    }
    pos = end;
  }
  if (start != std::string_view::npos) {
    messages.emplace_back();
    AppendUnescaped(text.substr(start), messages.back());
  }
  return messages;
}

bool LooksLikeMbox(std::string_view bytes) { return bytes.starts_with(kFromLine); }

std::string NotAMailMessage(std::string_view bytes) {
  if (bytes.starts_with(std::string_view(kCompoundFileSignature, 8)))
    return "a compound file (.msg?), not an RFC 822 message";
  if (bytes.substr(0, kBinaryProbeBytes).find('\0') != std::string_view::npos)
    return "binary bytes, not a mail message";
  // A header field: a name of printable characters other than ':' and space, then ':'.
  size_t i = 0;
  while (i < bytes.size() && bytes[i] > ' ' && bytes[i] < 0x7F && bytes[i] != ':') ++i;
  if (i == 0 || i >= bytes.size() || bytes[i] != ':')
    return "the first line is no header field, not a mail message";
  return std::string();
}

namespace {

// One operand's messages appended to inputs. mbox: split the file as an mbox. A failure
// appends one input whose error is set.
void ExpandOperand(const std::string& operand, bool mbox, const ListedFiles& listed,
                   std::vector<MessageInput>& inputs) {
  MessageInput input;
  input.label = operand;
  if (operand != "-" && !listed.IsRegularFile(operand) && IsDirectory(operand)) {
    if (IsDirectory(operand + "/cur") && IsDirectory(operand + "/new")) {
      ExpandMaildir(operand, inputs);
    } else {
      input.error = std::strerror(EISDIR);
      inputs.push_back(std::move(input));
    }
    return;
  }
  if (!mbox) {
    if (operand == "-") {
      if (!ReadInputBytes(operand, input.bytes, input.error)) input.bytes.clear();
    } else {
      input.path = operand;
    }
    inputs.push_back(std::move(input));
    return;
  }
  std::string bytes;
  if (!ReadInputBytes(operand, bytes, input.error)) {
    inputs.push_back(std::move(input));
    return;
  }
  std::vector<std::string> messages = SplitMbox(bytes);
  if (messages.empty()) {
    input.error = "no \"From \" line: not an mbox";
    inputs.push_back(std::move(input));
    return;
  }
  for (size_t i = 0; i < messages.size(); ++i) {
    MessageInput message;
    message.label = operand + ":" + std::to_string(i + 1);
    message.bytes = std::move(messages[i]);
    message.collection = true;
    inputs.push_back(std::move(message));
  }
}

}  // namespace

void ExpandOperands(const std::vector<std::string>& operands, bool mbox, std::vector<MessageInput>& inputs) {
  const ListedFiles listed(operands);
  for (const std::string& operand : operands) ExpandOperand(operand, mbox, listed, inputs);
}

// Reserved IPv4 prefixes, the extra private addresses of privateiplist.xml, numeric hosts
// and the strict number parsing of the document tokenizer.
//
// Every scanner here is bounded by the length of the text it is given; number parsing
// wraps modulo 2^32 instead of overflowing.
#include "analyzers/IpAddressClasses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "model/AsciiClass.h"
#include "model/QrvXmlParserEx.h"
#include "support/NativeFiles.h"
#include "support/SystemUtils.h"

namespace {

// Sorted in byte order: IsReservedAddress searches them by halving. No prefix is the
// beginning of another, so a bounded comparison finds at most one group of hits.
const char* const kReservedPrefixes[kReservedPrefixCount] = {
    "0.",       "10.",      "127.",     "169.254.", "172.16.",  "172.17.",    "172.18.",
    "172.19.",  "172.20.",  "172.21.",  "172.22.",  "172.23.",  "172.24.",    "172.25.",
    "172.26.",  "172.27.",  "172.28.",  "172.29.",  "172.30.",  "172.31.",    "192.0.2.",
    "192.168.", "192.88.99.", "198.18.", "198.19.", "198.51.100.", "203.0.113.", "224.",
    "225.",     "226.",     "227.",     "228.",     "229.",     "230.",       "231.",
    "232.",     "233.",     "234.",     "235.",     "236.",     "237.",       "238.",
    "239.",     "240.",     "241.",     "242.",     "243.",     "244.",       "245.",
    "246.",     "247.",     "248.",     "249.",     "250.",     "251.",       "252.",
    "253.",     "254.",     "255.",
};

constexpr const char* kPrivateIpListName = "privateiplist.xml";
constexpr int kMaxDots = 3;  // a numeric host has at most four parts

// The extra private addresses and the signature of the file they came from.
struct PrivateIpList {
  std::mutex lock;  // IsReservedAddress is meant for one thread; the lock makes it safe anyway
  std::string path;  // empty: the default path
  bool loaded = false;
  bool present = false;
  NativeFiles::FileInfo file;  // modification time, size and identity when last read
  std::vector<std::string> addresses;
};

PrivateIpList& List() {
  static PrivateIpList list;
  return list;
}

std::string DefaultPath() {
  const char* dir = std::getenv("QRV_DATA_DIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : QRV_DATA_DIR;
  if (!path.empty() && path.back() != QrvString::kPathSeparator) path += QrvString::kPathSeparator;
  return path + kPrivateIpListName;
}

// Reads the address attribute of every private_ip element, in document order.
class PrivateIpReader : public QrvXmlParserEx {
 public:
  std::vector<std::string> addresses;
  void beginElement(xmlTag* tag) override {
    if (!tag->name.Equals("private_ip")) return;
    auto it = tag->attributes.find("address");
    if (it != tag->attributes.end()) addresses.push_back(it->second);
  }
};

// Re-reads the file when its modification time (or size or identity) differs from the one
// last seen; a missing file gives an empty list.
void Refresh(PrivateIpList& list) {
  std::string path = list.path.empty() ? DefaultPath() : list.path;
  NativeFiles::FileInfo info;
  const bool present = NativeFiles::StatPath(path.c_str(), &info);
  if (list.loaded && present == list.present &&
      (!present || (info.modSeconds == list.file.modSeconds &&
                    info.modNanos == list.file.modNanos && info.size == list.file.size &&
                    info.fileNumber == list.file.fileNumber)))
    return;
  list.loaded = true;
  list.present = present;
  list.file = present ? info : NativeFiles::FileInfo{};
  list.addresses.clear();
  if (!present) return;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  PrivateIpReader reader;
  reader.parse(path.c_str(), file);
  std::fclose(file);
  list.addresses = std::move(reader.addresses);
}

// Value of a digit of any base up to 16; any other byte gives a value above every base.
int DigitValue(char c) {
  constexpr int kNotADigit = 99;
  const int value = ascii::HexValue(c);
  return value < 0 ? kNotADigit : value;
}

}  // namespace

bool IsReservedPrefix(const char* text) {
  if (text == nullptr) return false;
  for (const char* prefix : kReservedPrefixes)
    if (std::strncmp(text, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

bool IsReservedPrefix(const QrvString& text) { return IsReservedPrefix(text.CStr()); }

bool IsReservedAddress(const char* text, int32_t length) {
  if (text == nullptr) return false;
  if (length <= 0) length = static_cast<int32_t>(std::strlen(text));
  PrivateIpList& list = List();
  std::lock_guard<std::mutex> guard(list.lock);
  Refresh(list);

  int lo = 0, hi = kReservedPrefixCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const char* prefix = kReservedPrefixes[mid];
    size_t n = std::min(static_cast<size_t>(length), std::strlen(prefix));
    int c = std::memcmp(text, prefix, n);
    if (c == 0) return true;
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  for (const std::string& address : list.addresses)
    if (address.size() == static_cast<size_t>(length) && std::memcmp(address.data(), text, address.size()) == 0)
      return true;
  return false;
}

void SetPrivateIpListPath(const char* path) {
  PrivateIpList& list = List();
  std::lock_guard<std::mutex> guard(list.lock);
  list.path = path != nullptr ? path : "";
  list.loaded = false;
}

QrvString PrivateIpListPath() {
  PrivateIpList& list = List();
  std::lock_guard<std::mutex> guard(list.lock);
  std::string path = list.path.empty() ? DefaultPath() : list.path;
  return QrvString(path.c_str());
}

bool Utils::UseServerPrivateIpList() {
  QrvString path;
  if (!GetServerDataDir(path)) return false;
  path.EnsureTrailingSlash();
  path.Append("privateiplist.xml");
  SetPrivateIpListPath(path.CStr());
  return true;
}

bool IsNumericHost(const QrvString& host) {
  int32_t n = host.Length();
  if (n == 0 || host.CountChar('.') > kMaxDots) return false;
  const char* s = host.CStr();
  for (int32_t i = 0; i < n; ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '.') continue;
    // 'x' only in a "0x" that starts a part.
    if (c == 'x' && i >= 1 && s[i - 1] == '0' && (i == 1 || s[i - 2] == '.')) continue;
    return false;
  }
  return true;
}

uint32_t ParseAddressPart(const char* text) {
  if (text == nullptr) return 0;
  uint32_t base = 10;
  const char* p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
    ++p;
  }
  uint32_t value = 0;
  for (; *p != '\0'; ++p) {
    int d = DigitValue(*p);
    if (d >= static_cast<int>(base)) break;
    value = value * base + static_cast<uint32_t>(d);
  }
  return value;
}

void NormalizeNumericHost(QrvString& host) {
  if (!IsNumericHost(host)) return;
  std::vector<std::string> parts;
  std::string current;
  for (int32_t i = 0; i < host.Length(); ++i) {
    char c = host.CStr()[i];
    if (c == '.') {
      parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  parts.push_back(current);
  int k = static_cast<int>(parts.size()) - 1;  // 0 to 3 dots
  uint32_t bytes[4] = {0, 0, 0, 0};
  for (int i = 0; i < k; ++i) bytes[i] = ParseAddressPart(parts[i].c_str()) & 0xFF;
  // The last part gives the remaining 4 - k bytes, most significant first.
  uint32_t last = ParseAddressPart(parts[k].c_str());
  for (int i = 3; i >= k; --i) {
    bytes[i] = last & 0xFF;
    last >>= 8;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  host.Assign(text);
}

uint32_t ParseNumber(const char* text, int* kind) {
  int dummy = 0;
  if (kind == nullptr) kind = &dummy;
  *kind = 0;
  if (text == nullptr || *text == '\0') return kParseNumberError;
  int base = 10, found = 0;
  const char* p = text;
  if (p[0] == '0') {
    if (p[1] == '\0') return kParseNumberError;  // a lone 0 is not a number here
    if (p[1] == 'x' || p[1] == 'X') {
      if (p[2] == '\0') return kParseNumberError;
      base = 16;
      found = 1;
      p += 2;
    } else {
      base = 8;
      found = 2;
      ++p;
    }
  }
  uint32_t value = 0;
  for (; *p != '\0'; ++p) {
    int d = DigitValue(*p);
    if (d >= base || (base == 16 && !ascii::IsHexDigit(*p))) return kParseNumberError;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  *kind = found;
  return value;
}

DottedForm ParseDottedAddress(const char* const* labels, int count, uint8_t bytes[4]) {
  if (bytes == nullptr) return kNotAnAddress;
  std::memset(bytes, 0, 4);
  if (labels == nullptr || count < 1 || count > 4) return kNotAnAddress;
  DottedForm form = count == 4 ? kDottedQuad : kUnusualForm;
  int pos = 3;
  auto fail = [&] {
    std::memset(bytes, 0, 4);
    return kNotAnAddress;
  };
  for (int i = count - 1; i >= 0; --i) {
    int kind = 0;
    uint32_t v = ParseNumber(labels[i], &kind);
    if (v == kParseNumberError && kind == 0 && labels[i] != nullptr) {
      // kParseNumberError doubles as a value only for a hexadecimal or octal text.
      return fail();
    }
    if (labels[i] == nullptr) return fail();
    if (i == 0 && count > 1 && v >= 256) return fail();
    if (pos < 0) return fail();
    bytes[pos--] = static_cast<uint8_t>(v & 0xFF);
    while (v >= 256) {
      v >>= 8;
      if (pos < 0) return fail();
      bytes[pos--] = static_cast<uint8_t>(v & 0xFF);
    }
    if (kind != 0) form = kUnusualForm;
  }
  return form;
}

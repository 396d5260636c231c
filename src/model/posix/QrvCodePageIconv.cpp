// Code-page conversion through glibc iconv (the Windows build has its twin in
// windows/QrvCodePage.cpp).
//
// Hostile input: the output is bounded by maxUnits (the caller's work area); a byte the code
// page does not define costs one U+FFFD and one input byte, so every step makes progress and
// the loop ends after at most length + 1 rounds.
#include "model/QrvCodePage.h"
#include "model/posix/IconvUtf16.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr uint16_t kReplacement = 0xFFFD;  // what the platform writes for an undefined byte

constexpr size_t kMaxCachedDescriptors = 16;  // code pages kept open per thread
// glibc's "UTF-16" decoder keeps the byte order of the last byte-order mark it read through a
// reset, so a text without a mark would be read in the order of an earlier text's mark: its
// descriptors are opened for one call.
constexpr int kByteOrderRememberingCodePage = 1200;

// The descriptors a thread opened, one per code page, kept for its later conversions
// (opening one costs more than converting a short body) and closed when the thread ends.
// A descriptor is reset to its initial state before each use.
class DescriptorCache {
 public:
  DescriptorCache() = default;
  DescriptorCache(const DescriptorCache&) = delete;
  DescriptorCache& operator=(const DescriptorCache&) = delete;
  ~DescriptorCache() {
    for (const Entry& e : m_entries) iconv_close(e.cd);
  }

  // A descriptor from UTF-16 (host order) of name, or (iconv_t)-1 when iconv has none.
  // Past the cap a descriptor is opened for the one call and owned by the caller.
  iconv_t Get(int codePage, const char* name, bool* owned) {
    *owned = false;
    for (const Entry& e : m_entries) {
      if (e.codePage != codePage) continue;
      iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return e.cd;
    }
    iconv_t cd = iconv_open(QrvCodePage::kIconvUtf16, name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    if (m_entries.size() < kMaxCachedDescriptors && codePage != kByteOrderRememberingCodePage) {
      m_entries.push_back({codePage, cd});
    } else {
      *owned = true;
    }
    return cd;
  }

 private:
  struct Entry {
    int codePage;
    iconv_t cd;
  };
  std::vector<Entry> m_entries;
};

}  // namespace

namespace QrvCodePage {

int32_t ToUtf16(int codePage, const char* bytes, int32_t length, uint16_t* out,
                int32_t maxUnits) {
  const char* name = IconvName(codePage);
  if (name == nullptr || bytes == nullptr || out == nullptr || length <= 0 || maxUnits <= 0)
    return 0;
  if (const uint16_t* table = SingleByteTable(codePage)) {
    const int32_t n = std::min(length, maxUnits);  // one unit per byte
    for (int32_t i = 0; i < n; ++i) out[i] = table[static_cast<uint8_t>(bytes[i])];
    return n;
  }
  thread_local DescriptorCache cache;
  bool owned = false;
  const iconv_t cd = cache.Get(codePage, name, &owned);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;

  const size_t limit = static_cast<size_t>(maxUnits);
  size_t written = 0;
  char* in = const_cast<char*>(bytes);  // iconv's interface is not const-correct
  size_t inLeft = static_cast<size_t>(length);
  while (inLeft > 0 && written < limit) {
    char* dst = reinterpret_cast<char*>(out + written);
    size_t room = limit - written;
    size_t dstLeft = room * sizeof(uint16_t);
    size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    int err = errno;
    size_t produced = room - dstLeft / sizeof(uint16_t);
    written += produced;
    if (rc != static_cast<size_t>(-1)) continue;
    if (err == E2BIG) break;  // the work area is full: the text is cut here
    if (err != EILSEQ && err != EINVAL) break;
    // EILSEQ: a byte the code page does not define; EINVAL: a sequence cut off by the end.
    if (written < limit) out[written++] = kReplacement;
    // Some decoders (CP949) report a bad sequence after taking in its last byte: nothing is
    // left to pass over then.
    if (err == EINVAL || inLeft == 0) break;
    ++in;
    --inLeft;
  }
  // A stateful decoder (ISO-2022) may still hold output: flush it within the room left.
  if (written < limit) {
    char* dst = reinterpret_cast<char*>(out + written);
    size_t room = limit - written;
    size_t dstLeft = room * sizeof(uint16_t);
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    written += room - dstLeft / sizeof(uint16_t);
  }
  if (owned) iconv_close(cd);
  return static_cast<int32_t>(written);
}

}  // namespace QrvCodePage

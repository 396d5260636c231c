// gzip loading of trie images and the two built-in word lists.
//
// The stream is untrusted: every header field is checked against the end of the data, the
// output is bounded (ten times the input, at most kMaxTrieImageBytes) before it is stored,
// and a stream that does not end properly or fails its CRC-32 and size trailer is refused
// rather than loaded in part.
#include "thumbprints/TrieBuiltinLists.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <istream>
#include <streambuf>
#include <vector>

#include "thumbprints/CTrie.h"

namespace {

constexpr size_t kInflateStep = 8192;  // output produced per inflate call
// A larger stream could not inflate within kMaxTrieImageBytes at the ratio allowed anyway.
constexpr size_t kMaxCompressedBytes = kMaxTrieImageBytes / kTrieInflateRatio;
constexpr size_t kGzipHeaderBytes = 10;  // magic, method, flags, time, extra flags, system
constexpr size_t kGzipTrailerBytes = 8;  // CRC-32 and size, little-endian

// gzip header flags.
constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;
constexpr uint8_t kFlagReserved = 0xE0;

// Reads an image kept in memory, without copying it.
class MemoryStreamBuf : public std::streambuf {
 public:
  MemoryStreamBuf(const char* data, size_t size) {
    char* begin = const_cast<char*>(data);  // the get area is only read
    setg(begin, begin, begin + size);
  }
};

struct InflateGuard {
  z_stream* stream;
  ~InflateGuard() { inflateEnd(stream); }
};

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Skips a NUL-terminated header field; the position after the NUL.
size_t SkipZeroTerminated(const uint8_t* data, size_t size, size_t pos) {
  while (pos < size && data[pos] != 0) ++pos;
  if (pos >= size) throw error_read();
  return pos + 1;
}

// The offset of the deflate data after a checked gzip header.
size_t ParseGzipHeader(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kGzipHeaderBytes) throw error_read();
  if (data[0] != 0x1F || data[1] != 0x8B || data[2] != 8 || (data[3] & kFlagReserved) != 0) {
    throw error_read();
  }
  const uint8_t flags = data[3];
  size_t pos = kGzipHeaderBytes;
  if ((flags & kFlagExtra) != 0) {
    if (size - pos < 2) throw error_read();
    const size_t extra = static_cast<size_t>(data[pos]) | (static_cast<size_t>(data[pos + 1]) << 8);
    pos += 2;
    if (size - pos < extra) throw error_read();
    pos += extra;
  }
  if ((flags & kFlagName) != 0) pos = SkipZeroTerminated(data, size, pos);
  if ((flags & kFlagComment) != 0) pos = SkipZeroTerminated(data, size, pos);
  if ((flags & kFlagHeaderCrc) != 0) {
    if (size - pos < 2) throw error_read();
    pos += 2;
  }
  return pos;
}

}  // namespace

const char* TrieWordListFile(TrieWordList which) {
  return which == TrieWordList::kCodes ? "trie/codes.gz" : "trie/words.gz";
}

std::string InflateTrieImage(const uint8_t* data, size_t size) {
  const size_t start = ParseGzipHeader(data, size);
  if (size > kMaxCompressedBytes) throw error_read();
  const size_t limit = std::min(size * kTrieInflateRatio, kMaxTrieImageBytes);

  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw error_read();
  InflateGuard guard{&stream};
  stream.next_in = const_cast<Bytef*>(data + start);
  stream.avail_in = static_cast<uInt>(size - start);

  std::string image;
  image.reserve(limit);
  std::vector<char> step(kInflateStep);
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(step.data());
    stream.avail_out = static_cast<uInt>(step.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) throw error_read();  // corrupt or cut short
    const size_t produced = step.size() - stream.avail_out;
    if (produced > limit - image.size()) throw error_read();
    image.append(step.data(), produced);
    if (result == Z_STREAM_END) break;
  }

  if (stream.avail_in < kGzipTrailerBytes) throw error_read();
  const uint8_t* trailer = data + (size - stream.avail_in);
  const auto crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size())));
  if (LittleEndian32(trailer) != crc ||
      LittleEndian32(trailer + 4) != static_cast<uint32_t>(image.size() & 0xFFFFFFFFu)) {
    throw error_read();
  }
  return image;
}

void OpenGzipImage(CTrie& trie, const uint8_t* data, size_t size) {
  if (trie.IsOpen()) throw error_initialization();
  const std::string image = InflateTrieImage(data, size);
  MemoryStreamBuf buffer(image.data(), image.size());
  std::istream stream(&buffer);
  trie.Open(CompareNoCase, nullptr, &stream, FreeValue, nullptr, nullptr, nullptr);
}

void OpenWordList(CTrie& trie, TrieWordList which, const char* dataDir) {
  std::string path = dataDir != nullptr ? dataDir : QRV_DATA_DIR;
  path += '/';
  path += TrieWordListFile(which);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw error_read();
  std::vector<uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<uint64_t>(length) > kMaxCompressedBytes) throw error_read();
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(length));
  if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) throw error_read();
  OpenGzipImage(trie, bytes.data(), bytes.size());
}

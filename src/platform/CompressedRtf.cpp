// Compressed RTF: decompression (in place of the platform's wrapping stream) and compression
// (for the RFC 822 store and test fixtures). See CompressedRtf.h for the format and bounds.
#include "platform/CompressedRtf.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace CompressedRtf {
namespace {

constexpr size_t kDictionarySize = 4096;  // the ring dictionary; offsets are 12 bits
constexpr size_t kDictionaryMask = kDictionarySize - 1;
constexpr size_t kMaxMatch = 17;          // 4-bit length field plus 2
constexpr size_t kMinMatch = 2;           // a shorter match costs more than literals
constexpr int kMaxChainSteps = 256;       // candidates tried per position when compressing
// A "LZFu" body yields at most 8 bytes per input byte (a control byte and eight 17-byte
// references, 17 bytes in all, give 136), so output reservations are bounded by this factor.
constexpr size_t kMaxExpansion = 8;

// The dictionary's initial contents: the RTF prologue most bodies start with.
constexpr char kPrologue[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPrologueSize = sizeof(kPrologue) - 1;
static_assert(kPrologueSize == 207, "the format's dictionary prologue is 207 bytes");

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteLe32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void InitDictionary(uint8_t* dict) {
  std::memset(dict, 0, kDictionarySize);
  std::memcpy(dict, kPrologue, kPrologueSize);
}

Status Inflate(const uint8_t* in, size_t size, uint32_t rawSize, std::string* out) {
  uint8_t dict[kDictionarySize];
  InitDictionary(dict);
  size_t writePos = kPrologueSize;
  out->reserve(std::min<size_t>(rawSize, size * kMaxExpansion + 16));
  size_t pos = 0;
  while (pos < size) {
    uint8_t control = in[pos++];
    for (int bit = 0; bit < 8 && pos < size; ++bit) {
      if (!(control & (1u << bit))) {
        uint8_t c = in[pos++];
        dict[writePos] = c;
        writePos = (writePos + 1) & kDictionaryMask;
        if (out->size() < rawSize) out->push_back(static_cast<char>(c));
        continue;
      }
      if (pos + 2 > size) return Status::kTruncated;
      size_t word = (static_cast<size_t>(in[pos]) << 8) | in[pos + 1];
      pos += 2;
      size_t offset = word >> 4;
      size_t length = (word & 0xF) + kMinMatch;
      if (offset == writePos) return Status::kOk;  // the end marker
      for (size_t k = 0; k < length; ++k) {
        uint8_t c = dict[(offset + k) & kDictionaryMask];
        dict[writePos] = c;
        writePos = (writePos + 1) & kDictionaryMask;
        if (out->size() < rawSize) out->push_back(static_cast<char>(c));
      }
    }
  }
  return Status::kOk;  // the data ended without an end marker; the CRC vouched for it
}

// Compression state: the ring dictionary as the decompressor will see it, and hash chains
// over its two-byte sequences to find match candidates.
class Deflater {
 public:
  Deflater() {
    InitDictionary(m_dict);
    m_head.fill(-1);
    m_prev.fill(-1);
    for (size_t p = 1; p < kPrologueSize; ++p) Link(p - 1);
  }

  std::string Run(const std::string& text) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text.data());
    size_t size = text.size();
    std::string body;
    size_t pos = 0;
    bool done = false;
    while (!done) {
      size_t controlAt = body.size();
      body.push_back('\0');
      uint8_t control = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (pos >= size) {  // end marker: a reference to the current write position
          control |= 1u << bit;
          uint16_t word = static_cast<uint16_t>(m_writePos << 4);
          body.push_back(static_cast<char>(word >> 8));
          body.push_back(static_cast<char>(word & 0xFF));
          done = true;
          break;
        }
        size_t offset = 0;
        size_t length = FindMatch(in + pos, size - pos, &offset);
        if (length >= kMinMatch) {
          control |= 1u << bit;
          uint16_t word = static_cast<uint16_t>((offset << 4) | (length - kMinMatch));
          body.push_back(static_cast<char>(word >> 8));
          body.push_back(static_cast<char>(word & 0xFF));
        } else {
          length = 1;
          body.push_back(static_cast<char>(in[pos]));
        }
        for (size_t k = 0; k < length; ++k) Put(in[pos + k]);
        pos += length;
      }
      body[controlAt] = static_cast<char>(control);
    }
    return body;
  }

 private:
  static size_t Key(uint8_t a, uint8_t b) { return (static_cast<size_t>(a) << 8) | b; }

  void Link(size_t p) {
    size_t key = Key(m_dict[p], m_dict[(p + 1) & kDictionaryMask]);
    m_prev[p] = m_head[key];
    m_head[key] = static_cast<int>(p);
  }

  void Put(uint8_t c) {
    m_dict[m_writePos] = c;
    Link((m_writePos - 1) & kDictionaryMask);
    m_writePos = (m_writePos + 1) & kDictionaryMask;
    if (m_filled < kDictionarySize) ++m_filled;
  }

  // The byte a reference from offset would produce at step k: the dictionary until the
  // copy reaches the write position, then the bytes the copy itself has written.
  size_t MatchLength(size_t offset, const uint8_t* in, size_t avail) const {
    size_t dist = (m_writePos - offset) & kDictionaryMask;
    size_t limit = std::min(avail, kMaxMatch);
    size_t k = 0;
    for (; k < limit; ++k) {
      uint8_t c = k < dist ? m_dict[(offset + k) & kDictionaryMask] : in[k - dist];
      if (c != in[k]) break;
    }
    return k;
  }

  size_t FindMatch(const uint8_t* in, size_t avail, size_t* offset) const {
    if (avail < kMinMatch) return 0;
    size_t best = 0;
    int candidate = m_head[Key(in[0], in[1])];
    for (int steps = 0; candidate >= 0 && steps < kMaxChainSteps; ++steps) {
      size_t c = static_cast<size_t>(candidate);
      size_t dist = (m_writePos - c) & kDictionaryMask;
      // Only written positions, and never the write position itself (the end marker).
      if (dist != 0 && dist <= m_filled) {
        size_t length = MatchLength(c, in, avail);
        if (length > best) {
          best = length;
          *offset = c;
          if (best == kMaxMatch) break;
        }
      }
      candidate = m_prev[c];
    }
    return best;
  }

  uint8_t m_dict[kDictionarySize];
  std::array<int, 65536> m_head;
  std::array<int, kDictionarySize> m_prev;
  size_t m_writePos = kPrologueSize;
  size_t m_filled = kPrologueSize;
};

}  // namespace

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kTruncated: return "truncated compressed RTF";
    case Status::kBadHeader: return "bad compressed RTF header";
    case Status::kBadCrc: return "compressed RTF CRC mismatch";
    case Status::kCorrupt: return "corrupt compressed RTF";
    case Status::kTooLarge: return "compressed RTF raw size too large";
  }
  return "?";
}

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
  const auto& table = CrcTable();
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

Status Decompress(const uint8_t* data, size_t size, std::string* out) {
  out->clear();
  if (!data || size < kHeaderSize) return Status::kTruncated;
  uint32_t compSize = ReadLe32(data);
  uint32_t rawSize = ReadLe32(data + 4);
  uint32_t magic = ReadLe32(data + 8);
  uint32_t crc = ReadLe32(data + 12);
  if (compSize < kHeaderSize - 4) return Status::kBadHeader;
  size_t bodySize = compSize - (kHeaderSize - 4);
  if (bodySize > size - kHeaderSize) return Status::kTruncated;
  if (rawSize > kMaxRawSize) return Status::kTooLarge;
  const uint8_t* body = data + kHeaderSize;
  if (magic == kMagicUncompressed) {
    if (rawSize > bodySize) return Status::kTruncated;
    out->assign(reinterpret_cast<const char*>(body), rawSize);
    return Status::kOk;
  }
  if (magic != kMagicCompressed) return Status::kBadHeader;
  if (Crc(0, body, bodySize) != crc) return Status::kBadCrc;
  Status status = Inflate(body, bodySize, rawSize, out);
  if (status != Status::kOk) out->clear();
  return status;
}

std::string Compress(const std::string& rtf, bool compress) {
  std::string body = compress ? std::make_unique<Deflater>()->Run(rtf) : rtf;
  std::string out;
  out.reserve(kHeaderSize + body.size());
  WriteLe32(&out, static_cast<uint32_t>(body.size() + kHeaderSize - 4));
  WriteLe32(&out, static_cast<uint32_t>(rtf.size()));
  WriteLe32(&out, compress ? kMagicCompressed : kMagicUncompressed);
  WriteLe32(&out, compress ? Crc(0, reinterpret_cast<const uint8_t*>(body.data()), body.size())
                           : 0);
  out += body;
  return out;
}

}  // namespace CompressedRtf

HRESULT WrapCompressedRTFStream(IStream* compressed, uint32_t flags,
                                std::unique_ptr<IStream>* uncompressed) {
  if (!uncompressed) return MAPI_E_INVALID_PARAMETER;
  uncompressed->reset();
  if (!compressed || flags != 0) return MAPI_E_INVALID_PARAMETER;
  // The compressed body is read whole; its own header bounds what is worth reading.
  constexpr uint32_t kMaxCompressed = CompressedRtf::kMaxRawSize;
  std::string bytes;
  char buffer[16384];
  while (true) {
    uint32_t got = 0;
    HRESULT hr = compressed->Read(buffer, sizeof buffer, &got);
    if (hr != S_OK) return hr;
    if (got == 0) break;
    bytes.append(buffer, got);
    if (bytes.size() > kMaxCompressed) return MAPI_E_CORRUPT_DATA;
  }
  std::string rtf;
  CompressedRtf::Status status = CompressedRtf::Decompress(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rtf);
  if (status != CompressedRtf::Status::kOk) return MAPI_E_CORRUPT_DATA;
  *uncompressed = NewMemoryStream(std::move(rtf));
  return S_OK;
}

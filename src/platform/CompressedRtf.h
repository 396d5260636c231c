// The compressed RTF format of mail stores: a 16-byte header (compressed size, raw size,
// type "LZFu" or "MELA", CRC-32), then for "LZFu" an LZ77 stream over a 4,096-byte ring
// dictionary that starts with a fixed RTF prologue; for "MELA" the raw bytes.
//
// Hostile input: the header's sizes are checked against the bytes present, the CRC of a
// "LZFu" body must match, output never exceeds the declared raw size (nor kMaxRawSize), and
// a reference that runs past the input is an error. Nothing reads outside the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/MessagePropertyStore.h"

namespace CompressedRtf {

constexpr uint32_t kMagicCompressed = 0x75465A4C;    // "LZFu"
constexpr uint32_t kMagicUncompressed = 0x414C454D;  // "MELA"
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxRawSize = 256u << 20;  // larger declared bodies are refused as corrupt

enum class Status { kOk, kTruncated, kBadHeader, kBadCrc, kCorrupt, kTooLarge };
const char* StatusText(Status status);

// Decompresses a whole compressed-RTF stream into *out (emptied first).
Status Decompress(const uint8_t* data, size_t size, std::string* out);
// Compresses RTF text into the "LZFu" form (or "MELA" when compress is false).
std::string Compress(const std::string& rtf, bool compress = true);

// The CRC-32 variant of the format: reflected polynomial 0xEDB88320, initial value 0, no final
// inversion.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace CompressedRtf

// Reads the compressed RTF body from a stream and returns a stream of the uncompressed
// RTF. flags must be 0. MAPI_E_CORRUPT_DATA for a truncated, oversized or damaged body
// (including a bad CRC), MAPI_E_INVALID_PARAMETER for a null stream.
HRESULT WrapCompressedRTFStream(IStream* compressed, uint32_t flags,
                                std::unique_ptr<IStream>* uncompressed);

// The two built-in word lists and the gzip loading of trie images.
//
// Each list is a gzip stream (RFC 1952) of a trie image built with CompareNoCase and no
// values, kept in the data directory: "trie/words.gz" (general ASCII words of 1 to 31
// letters) and "trie/codes.gz" (upper-case letter codes, mostly 4 or 5 letters). The
// script data/trie/make_wordlists.py derives both from the system's English word list.
//
// Every function raises the trie's exception classes: error_read when the data is not a
// gzip stream, is cut short, fails its CRC-32 or size check, or would inflate past the
// bound below; error_initialization when the trie is already open. After a failure the
// trie is left closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CTrie;

enum class TrieWordList { kGeneral, kCodes };

// The decompressed image may not exceed ten times the compressed size (our lists inflate
// about four times), and never kMaxTrieImageBytes.
constexpr size_t kTrieInflateRatio = 10;
constexpr size_t kMaxTrieImageBytes = 1000000000;

// The list's file name relative to the data directory ("trie/words.gz", "trie/codes.gz").
const char* TrieWordListFile(TrieWordList which);

// Checks the gzip header and inflates the stream's deflate data into image bytes.
std::string InflateTrieImage(const uint8_t* data, size_t size);

// Inflates data and opens trie from the image with CompareNoCase and FreeValue.
void OpenGzipImage(CTrie& trie, const uint8_t* data, size_t size);

// Opens trie from a built-in list found under dataDir (null: the build's data directory).
// A missing or unreadable file raises error_read.
void OpenWordList(CTrie& trie, TrieWordList which, const char* dataDir = nullptr);

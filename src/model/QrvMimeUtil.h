// RFC 2047 decoding of subject lines (B and Q encoded words, raw ISO-2022-JP runs) to UTF-8.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

class QrvMimeUtil {
 public:
  // The decoded subject in UTF-8 replaces out. Tabs, CR and LF become blanks. A null
  // subject gives an empty out.
  static void DecodeSubjectLine(const char* subject, QrvString& out);
  static void DecodeSubjectLine(const char* subject, int32_t length, QrvString& out);
  // Q-decodes one encoded word's text into a new malloc'ed block (*outBytes, caller frees)
  // of at most 501 bytes (*outCount). False when the block cannot be allocated.
  static bool DecodeQmodeSubjectLine(const char* text, int32_t length, char** outBytes,
                                     int32_t* outCount);
};

// Converts every ESC $ B ... ESC ( B run of subject to UTF-8 (unconvertible runs become
// "???"), copying the rest with control bytes replaced by '?'. Replaces out.
void decodeIso2022JpRuns(const char* subject, int32_t length, QrvString& out);

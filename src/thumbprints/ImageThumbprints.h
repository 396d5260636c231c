// Image recognition and file signatures of attachments and inline objects, used by the
// message to build its image lists and attachment signature lists.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

// Decides whether an object (file name or null, content bytes) is an image. Returns true
// when the object is claimed; *outType receives the image type (0 when none is found) and
// *outSameType whether the content's magic type equals the extension's type. Output
// pointers may be null.
bool RecogniseImage(const char* name, const uint8_t* bytes, int32_t length, int* outType,
                    bool* outSameType);

// Matches the first bytes of a file (at most 40 are looked at) against the file-signature
// table. On a match fills category, extension and description and returns true; otherwise
// returns false and leaves them unchanged.
bool MatchFileSignature(const uint8_t* bytes, int32_t length, QrvString& category,
                        QrvString& extension, QrvString& description);

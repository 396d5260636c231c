// The platform's part of MessageCodePages: the conversions themselves, through iconv
// (posix/MessageCodePagesIconv.cpp) or the platform's converter (windows/). The callers in
// MessageCodePages.cpp have checked that the code page has a converter and that the input
// is not empty.
#pragma once

#include <cstddef>
#include <string>

namespace MessageCodePages {

// As ToUtf16 and FromUtf16 of MessageCodePages.h; out is empty on entry.
bool ConvertToUtf16(int codePage, const char* bytes, size_t length, std::u16string* out,
                    bool strict);
bool ConvertFromUtf16(int codePage, const std::u16string& text, std::string* out);

}  // namespace MessageCodePages

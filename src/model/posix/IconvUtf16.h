// The iconv name of UTF-16 in the host's byte order, the form the conversions write.
#pragma once

namespace QrvCodePage {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr const char* kIconvUtf16 = "UTF-16LE";
#else
inline constexpr const char* kIconvUtf16 = "UTF-16BE";
#endif

}  // namespace QrvCodePage

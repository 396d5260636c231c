// The ISO-2022 code pages for a platform converter that lacks them (windows/Iso2022.cpp).
#pragma once

#include <cstdint>

namespace QrvCodePage {

bool IsIso2022(int codePage);
// Like ToUtf16 for an ISO-2022 code page: units written to out[0..maxUnits).
int32_t Iso2022ToUtf16(int codePage, const char* bytes, int32_t length, uint16_t* out, int32_t maxUnits);

}  // namespace QrvCodePage

// Texts between the system's byte strings and the wide strings of the Win32 "W" calls. The
// system's strings are single-byte strings in the system code page (CP_ACP), as the registry
// values, file names and shell arguments of this product have always been; conversion goes
// through that code page both ways.
#pragma once

#include <string>
#include <string_view>

// The wide form of a system-code-page text (empty for empty or unconvertible text).
std::wstring WidenAcp(std::string_view text);
// The system-code-page form of a wide text; characters the code page lacks become '?'.
std::string NarrowAcp(std::wstring_view text);

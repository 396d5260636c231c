// The module's own handle and file on Windows, for its resources and its type library.
#pragma once

#include <windows.h>

#include <string>

// The handle of the module this code is linked into (the DLL, or the program in tests).
HMODULE ThisModule();
// Its full file name; empty when the system cannot tell it.
std::wstring ThisModuleFileName();
// UTF-16 to UTF-8 and back; an empty result for an empty or unconvertible text.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// The module's own handle and file on Windows, for its resources and its type library.
#pragma once

#include <windows.h>

#include <string>

// The handle of the module this code is linked into (the DLL, or the program in tests).
HMODULE ThisModule();
// Its full file name; empty when the system cannot tell it.
std::wstring ThisModuleFileName();

// The module's own handle and file on Windows, for its resources and its type library, and
// the product's ids as the platform's GUIDs.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ComponentAbi.h"

// The handle of the module this code is linked into (the DLL, or the program in tests).
HMODULE ThisModule();
// Its full file name; empty when the system cannot tell it.
std::wstring ThisModuleFileName();

// The same sixteen bytes as a GUID.
GUID GuidOf(const QrvIid& iid);
// An id in registry form ("{...}", as in ComponentAbi.h); the null GUID for another text.
GUID GuidOfText(const char* text);

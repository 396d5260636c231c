// Deployment settings of the product key (HKEY_CURRENT_USER\SOFTWARE\Quorvane\Zelvo Quorvane
// Plivet for Outlook): where reports and help pages go. Each host has a compiled-in default
// (the loopback report sink of the demo) that a string value of the product key overrides.
#pragma once

#include "model/QrvString.h"

extern const char* const kProductKeyPath;
extern const char* const kDefaultReportServerHost;  // "127.0.0.1:18225"
extern const char* const kDefaultHelpServerHost;

// A string value of the product key as read into a 1,000-byte buffer (the text up to its
// terminator); empty when missing or longer than 999 bytes.
QrvString ReadProductKeyString(const char* valueName);

// "Report Server Host" / "Help Server Host" when set and not empty, else the default.
// "host" or "host:port".
QrvString GetReportServerHost();
QrvString GetHelpServerHost();

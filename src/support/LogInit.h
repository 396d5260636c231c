// Start-up of the log (run first when the add-in connects; COutlookAddin::InitLogging calls
// it). It is re-run on every connection within the process.
//
//  1. "Install Path" of the product key must be a non-empty string, else the log stays
//     closed at level 0 and no crash handler is installed.
//  2. The crash handler is installed (once per process) for "KTRV_OT_Helper", dumping into
//     the install path.
//  3. The log file is <application-data folder>/Quorvane/Zelvo Quorvane Plivet for Outlook/
//     PlivetForOutlook.log. The application-data folder is created when missing; of the
//     product directory only the last level is created (missing "Quorvane" means no file).
//  4. A file above 5 MiB is emptied, any other is appended to (created when missing).
//  5. "LoggingLevel" (DWORD) sets the level: 0, 2 and 3 as they are, any other value 1; when
//     it is missing or not a 4-byte DWORD, DWORD 1 is written and the level is 1.
// The level applies from step 5 on: the DevInfo line naming the file is written only when
// the log was already at level 3 from an earlier connection.
#pragma once

#include <cstdint>

// The log is emptied at start-up when it has grown beyond this (5 MiB).
constexpr int64_t kLogTruncateSize = 0x500000;
constexpr const char kLogFileName[] = "PlivetForOutlook.log";
// Below the user's application-data folder; only the last level is created.
#ifdef _WIN32
constexpr const char kLogDirName[] = "Quorvane\\Zelvo Quorvane Plivet for Outlook";
#else
constexpr const char kLogDirName[] = "Quorvane/Zelvo Quorvane Plivet for Outlook";
#endif
constexpr const char kCrashAppName[] = "KTRV_OT_Helper";

void QrvInitLogging();

// Pieces the qrv subcommands share: where the program's data folder is, host services for a
// command-line run, and reading a mail file as the Junk command would see it.
#pragma once

#include <memory>
#include <string>

class QrvMessage;
class COutlookShimServices;

// The data files every run of the engine needs, relative to the data folder.
extern const char* const kRequiredDataFiles[2];

// Chooses the data folder once at start-up (before any thread exists) and makes it
// $QRV_DATA_DIR for the whole process: $QRV_DATA_DIR when set; else, relative to the program
// file, "../share/quorvane" (an installed tree) or "data" beside it (the build tree); else
// $QRV_DATA_DIR stays unset and DataDirForRun reports that nothing was found.
void UseProgramDataDir(const char* argv0);

// The data folder of a run: requested (--data; also made $QRV_DATA_DIR) or the one chosen at
// start-up. False with a message naming the missing file or folder when it lacks a required
// file.
bool DataDirForRun(const std::string& requested, std::string& dataDir, std::string& error);

// Host services whose data files come from dataDir (subdirectories "collab", "common").
std::unique_ptr<COutlookShimServices> MakeCommandLineServices(const std::string& dataDir);

// The bytes of a file, or of standard input for "-". False with the system's reason
// ("No such file or directory", "Is a directory", ...) in error.
bool ReadInputBytes(const std::string& path, std::string& bytes, std::string& error);

// The message of a mail file's bytes: raw parses them directly as RFC 822; otherwise they are
// opened as a mail store item (.msg or RFC 822) and captured as the Junk command does.
// Null with a reason in error when no message is built.
std::unique_ptr<QrvMessage> LoadMessageBytes(std::string bytes, bool raw, std::string& error);

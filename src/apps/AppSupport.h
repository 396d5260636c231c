// Pieces the qrv subcommands share: host services for a command-line run and reading a mail
// file as the Junk command would see it.
#pragma once

#include <memory>
#include <string>

class QrvMessage;
class COutlookShimServices;

// Host services whose data files come from dataDir (subdirectories "collab", "common"), or,
// when dataDir is empty, from $QRV_DATA_DIR, else the data directory of this source tree.
std::unique_ptr<COutlookShimServices> MakeCommandLineServices(const std::string& dataDir);

// The message of a file: raw parses the bytes directly as RFC 822; otherwise the file is
// opened as a mail store item (.msg or RFC 822) and captured as the Junk command does.
// Null with a reason in error when the file cannot be read or no message is built.
std::unique_ptr<QrvMessage> LoadMessageFile(const std::string& path, bool raw, std::string& error);

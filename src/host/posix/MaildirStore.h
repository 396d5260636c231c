// Mail stores on disk as the Outlook stand-in keeps them: a store is a directory tree of
// Maildirs (one directory per folder with cur/, new/ and tmp/, subfolders nested inside, as
// mbsync and offlineimap write them). An item is a message file in cur/ or new/; it is
// unread when its Maildir flags (after ":2,") lack 'S'.
//
// Moves are one rename that never replaces a file: a name taken in the target gets a new
// unique part, so a message is never lost or doubled, whenever the process stops.
#pragma once

#include <string>
#include <vector>

struct MaildirFolder {
  std::string name;  // the directory's name
  std::string path;  // absolute, without a trailing '/'
};

// True when path holds cur/ and new/.
bool IsMaildir(const std::string& path);
// Creates path with cur/, new/ and tmp/ (and missing parents); true when it is a Maildir then.
bool MakeMaildir(const std::string& path);
// The Maildir subfolders of a folder (or of a store's root), sorted by name.
std::vector<MaildirFolder> ListMaildirFolders(const std::string& path);
// The last component of a path (the whole path when it has no '/').
std::string BaseName(const std::string& path);
// The folder directory of a message file (the parent of its cur/ or new/); empty when the
// file is not inside a cur/ or new/ directory.
std::string FolderOfMessageFile(const std::string& path);
// The message files of a folder: new/ then cur/, each sorted by name (hidden files skipped).
std::vector<std::string> ListMessageFiles(const std::string& folder);
// True when the file name's flags lack 'S' (a file without flags is unread).
bool IsUnreadMessageFile(const std::string& path);
// Moves a message file into target's cur/ under its own name, or under a new unique part
// when that name is taken. True with the new path; false with the reason.
bool MoveMessageFile(const std::string& path, const std::string& targetFolder,
                     std::string* newPath, std::string* error);
// The absolute, normalised form of a path (symbolic links resolved); empty when missing.
std::string AbsolutePath(const std::string& path);

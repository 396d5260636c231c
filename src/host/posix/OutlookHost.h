// The Outlook stand-in: a profile of Maildir stores (host/MaildirStore.h) served as the
// object model the add-in uses, through the component ABI (platform/ComponentAbi.h).
//
//   Application: ActiveExplorer, GetNamespace("MAPI"), Explorers, Inspectors, Version
//                (default "11.0", settable), Clipboard
//   NameSpace:   Folders (one top-level folder per store), GetDefaultFolder(3): the first
//                store's "Deleted Items", else "Trash", created as a Maildir on first use
//   Folder:      Name, Folders, Items (raises ItemAdd for files arriving in new/ or cur/)
//   Item:        Class (43 mail; meeting requests, tasks, reports and posts other kinds),
//                MAPIOBJECT, UnRead, Parent, Move (one rename into the target's cur/)
//   Explorer:    Selection (chosen by the front end), CommandBars (host/HostCommandBars.h)
//
// Everything runs on the thread that owns the host (its event thread): the front end calls
// PumpEvents there, and ItemAdd is delivered from it. The host outlives every object it
// hands out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/posix/HostCommandBars.h"
#include "host/posix/HostObject.h"

class HostApplication;
class HostItems;

// Item classes (the host's published numbers).
constexpr int32_t olMail = 43;
constexpr int32_t olPost = 45;
constexpr int32_t olReport = 46;
constexpr int32_t olTask = 48;
constexpr int32_t olMeetingRequest = 53;

// The class of a message file: .msg files by their message class, other files are mail.
int32_t ItemClassOfFile(const std::string& path);

class OutlookHost {
 public:
  // storeDirs: the stores' root directories (each a tree of Maildirs).
  explicit OutlookHost(std::vector<std::string> storeDirs);
  ~OutlookHost();
  OutlookHost(const OutlookHost&) = delete;
  OutlookHost& operator=(const OutlookHost&) = delete;

  // The application object (borrowed: add a reference to keep it).
  QrvDispatch* Application();
  void SetVersion(const std::string& version);
  const std::vector<std::string>& Stores() const { return m_stores; }

  // Makes the files the active Explorer's selection, in order. False (selection unchanged)
  // with the reason when a file is missing or outside every store.
  bool Select(const std::vector<std::string>& paths, std::string* error);
  // The default Deleted Items folder (created when missing); empty when it cannot be made.
  std::string DeletedItemsFolder();

  HostCommandBars& CommandBars();
  // Clicks the newest button of that caption on the add-in bars; false when there is none.
  bool ClickButton(const std::string& caption);

  // Waits up to timeoutMs (0: only what is pending) for files arriving in watched folders
  // and delivers ItemAdd for each. Returns the number of items delivered.
  int PumpEvents(int timeoutMs);
  int EventFd() const { return m_inotify; }
  // Folders whose Items have ItemAdd sinks.
  size_t WatchedFolderCount() const;

  // Called with (path, event) for "mapi" (an item's message was taken), "moved" (with the
  // new path in detail) and "move-failed" (with the reason).
  using ItemObserver = std::function<void(const std::string& path, const char* event,
                                          const std::string& detail)>;
  void SetItemObserver(ItemObserver observer) { m_observer = std::move(observer); }
  void Notify(const std::string& path, const char* event, const std::string& detail = "");

  // Used by the folder objects.
  void Watch(const std::string& folder, HostItems* items);
  void Unwatch(HostItems* items);
  bool InStore(const std::string& path) const;

 private:
  std::vector<std::string> m_stores;  // absolute
  HostApplication* m_app;             // one reference
  int m_inotify = -1;
  struct Watched {
    std::string dir;  // the folder's new/ or cur/
    std::vector<HostItems*> items;
  };
  std::map<int, Watched> m_watches;  // by watch descriptor
  ItemObserver m_observer;
};

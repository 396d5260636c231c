// The stand-in's mail objects: application, namespace, folders, items, selection, Explorer
// (see OutlookHost.h).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/posix/HostMapiMessage.h"
#include "host/posix/MaildirStore.h"
#include "host/posix/OutlookHost.h"
#include "host/MessageFileOpen.h"
#include "platform/MessagePropertyStore.h"

// A private id through which the host recognises its own folders when the add-in hands one
// back (Move): only HostFolder answers it.
constexpr QrvIid kIidHostFolder = {{0x51, 0x72, 0x76, 0x00, 0x7F, 0x00, 0x40, 0x00,
                                    0x80, 0x00, 0x51, 0x52, 0x56, 0x48, 0x53, 0x54}};

// HostItem's Move asks the add-in's folder object for this class through the private id.
class HostFolder;

class HostItems : public HostObject {
 public:
  HostItems(OutlookHost* host, std::string folder) : m_host(host), m_folder(std::move(folder)) {}
  const std::string& Folder() const { return m_folder; }

 protected:
  // Removes this object from the host's watch lists before it is deleted.
  ~HostItems() override { m_host->Unwatch(this); }
  HRESULT Member(HostCall& call) override {
    if (call.Is("Count", kInvokeGet))
      return call.ReturnInt(static_cast<int32_t>(ListMessageFiles(m_folder).size()));
    return kMemberNotFound;
  }
  bool RaisesEvents(const QrvIid& events) const override { return events == kIidItemsEvents; }
  // The host watches the folder only while at least one ItemAdd sink is connected.
  void SinksChanged() override {
    if (SinkCount(kIidItemsEvents) > 0) {
      m_host->Watch(m_folder, this);
    } else {
      m_host->Unwatch(this);
    }
  }

 private:
  OutlookHost* m_host;
  std::string m_folder;
};

class HostFolders : public HostObject {
 public:
  HostFolders(OutlookHost* host, std::vector<MaildirFolder> folders)
      : m_host(host), m_folders(std::move(folders)) {}

 protected:
  HRESULT Member(HostCall& call) override;

 private:
  OutlookHost* m_host;
  std::vector<MaildirFolder> m_folders;
};

class HostFolder : public HostObject {
 public:
  HostFolder(OutlookHost* host, MaildirFolder folder) : m_host(host), m_folder(std::move(folder)) {}
  const std::string& Path() const { return m_folder.path; }

  // The private id yields the object itself. Move uses this to get the path back from a folder the
  // add-in passes in.
  HRESULT QueryInterface(const QrvIid* iid, void** out) override {
    if (iid != nullptr && out != nullptr && *iid == kIidHostFolder) {
      AddRef();
      *out = this;
      return S_OK;
    }
    return HostObject::QueryInterface(iid, out);
  }

 protected:
  HRESULT Member(HostCall& call) override {
    if (call.Is("Name", kInvokeGet)) return call.ReturnText(m_folder.name);
    if (call.Is("Folders", kInvokeGet))
      return call.ReturnObject(new HostFolders(m_host, ListMaildirFolders(m_folder.path)));
    if (call.Is("Items", kInvokeGet)) {
      // Items exists only for a Maildir; a folder that merely holds other folders fails.
      if (!IsMaildir(m_folder.path)) return call.Fail(E_FAIL, "The folder holds no items: " + m_folder.path);
      return call.ReturnObject(new HostItems(m_host, m_folder.path));
    }
    return kMemberNotFound;
  }

 private:
  OutlookHost* m_host;
  MaildirFolder m_folder;
};

HRESULT HostFolders::Member(HostCall& call) {
  if (call.Is("Count", kInvokeGet)) return call.ReturnInt(static_cast<int32_t>(m_folders.size()));
  if (call.Is("Item", kInvokeMethod | kInvokeGet)) {
    size_t at = 0;
    if (HRESULT hr = call.ItemIndex(m_folders.size(), "folders", &at); hr < 0) return hr;
    // Each Item call returns a new HostFolder over a copy of the listed folder.
    return call.ReturnObject(new HostFolder(m_host, m_folders[at]));
  }
  return kMemberNotFound;
}

namespace {

class HostItem : public HostObject {
 public:
  HostItem(OutlookHost* host, std::string path) : m_host(host), m_path(std::move(path)) {}

 protected:
  HRESULT Member(HostCall& call) override {
    // Class opens and reads the file on each call.
    if (call.Is("Class", kInvokeGet)) return call.ReturnInt(ItemClassOfFile(m_path));
    if (call.Is("UnRead", kInvokeGet)) return call.ReturnBool(IsUnreadMessageFile(m_path));
    if (call.Is("Parent", kInvokeGet)) {
      std::string folder = FolderOfMessageFile(m_path);
      // A path whose folder cannot be found gives an empty result instead of a failure.
      if (folder.empty()) return call.ReturnObject(nullptr);
      return call.ReturnObject(new HostFolder(m_host, MaildirFolder{BaseName(folder), folder}));
    }
    if (call.Is("MAPIOBJECT", kInvokeGet)) return MapiObject(call);
    if (call.Is("Move", kInvokeMethod)) return Move(call);
    return kMemberNotFound;
  }

 private:
  HRESULT MapiObject(HostCall& call) {
    std::string error;
    std::unique_ptr<IMessage> message = OpenMessageFile(m_path.c_str(), &error);
    if (!message) return call.Fail(MAPI_E_NOT_FOUND, "Cannot open the item " + m_path + ": " + error);
    m_host->Notify(m_path, "mapi");
    QrvMapiProp* mapi = NewHostMapiMessage(std::move(message));
    *call.result = QrvVariant{kVtUnknown, 0, nullptr, mapi, nullptr};
    return S_OK;
  }

  HRESULT Move(HostCall& call) {
    QrvDispatch* target = call.ObjectArg(0);
    HostFolder* folder = nullptr;
    if (target == nullptr ||
        target->QueryInterface(&kIidHostFolder, reinterpret_cast<void**>(&folder)) < 0 || folder == nullptr)
      return call.Fail(E_INVALIDARG, "The target is not a folder of this profile.");
    std::string targetPath = folder->Path();
    // Drops the reference the private QueryInterface added once the path is copied.
    folder->Release();
    std::string moved, error;
    if (!IsMaildir(targetPath) || !MoveMessageFile(m_path, targetPath, &moved, &error)) {
      // When the target is not a Maildir, MoveMessageFile never runs and the error stays empty, so
      // a reason is supplied here.
      if (error.empty()) error = "the target is not a Maildir: " + targetPath;
      m_host->Notify(m_path, "move-failed", error);
      return call.Fail(E_FAIL, "Cannot move the item: " + error);
    }
    m_host->Notify(m_path, "moved", moved);
    // Later calls on this object read the moved file, so Class and Parent follow the item.
    m_path = moved;  // this object now stands for the item where it is
    AddRef();
    return call.ReturnObject(this);
  }

  OutlookHost* m_host;
  std::string m_path;
};

class HostSelection : public HostObject {
 public:
  HostSelection(OutlookHost* host, std::vector<std::string> paths) : m_host(host), m_paths(std::move(paths)) {}

 protected:
  HRESULT Member(HostCall& call) override {
    if (call.Is("Count", kInvokeGet)) return call.ReturnInt(static_cast<int32_t>(m_paths.size()));
    if (call.Is("Item", kInvokeMethod | kInvokeGet)) {
      size_t at = 0;
      if (HRESULT hr = call.ItemIndex(m_paths.size(), "selection", &at); hr < 0) return hr;
      // Each Item call makes a new HostItem, so moving one returned item does not update another.
      return call.ReturnObject(new HostItem(m_host, m_paths[at]));
    }
    return kMemberNotFound;
  }

 private:
  OutlookHost* m_host;
  std::vector<std::string> m_paths;  // a snapshot: later moves do not change it
};

// Explorers and Inspectors: collections that raise NewExplorer / NewInspector.
class HostWindows : public HostObject {
 public:
  explicit HostWindows(const QrvIid& events) : m_events(events) {}

 protected:
  HRESULT Member(HostCall& call) override {
    // The Explorers collection always counts one window and the Inspectors collection counts none.
    if (call.Is("Count", kInvokeGet)) return call.ReturnInt(m_events == kIidExplorersEvents ? 1 : 0);
    return kMemberNotFound;
  }
  bool RaisesEvents(const QrvIid& events) const override { return events == m_events; }

 private:
  QrvIid m_events;
};

class HostNameSpace : public HostObject {
 public:
  explicit HostNameSpace(OutlookHost* host) : m_host(host) {}

 protected:
  HRESULT Member(HostCall& call) override {
    if (call.Is("Folders", kInvokeGet)) {
      std::vector<MaildirFolder> stores;
      // One top-level folder per store, named by the last part of its path.
      for (const std::string& store : m_host->Stores()) stores.push_back(MaildirFolder{BaseName(store), store});
      return call.ReturnObject(new HostFolders(m_host, stores));
    }
    if (call.Is("GetDefaultFolder", kInvokeMethod)) {
      int32_t type = 0;
      constexpr int32_t kDeletedItems = 3;
      // Only type 3, which this code names Deleted Items, is answered; any other type fails.
      if (!call.IntArg(0, &type) || type != kDeletedItems)
        return call.Fail(E_INVALIDARG, "This profile has no such default folder.");
      std::string path = m_host->DeletedItemsFolder();
      if (path.empty()) return call.Fail(E_FAIL, "The Deleted Items folder cannot be opened.");
      return call.ReturnObject(new HostFolder(m_host, MaildirFolder{BaseName(path), path}));
    }
    return kMemberNotFound;
  }

 private:
  OutlookHost* m_host;
};

}  // namespace

class HostExplorer : public HostObject {
 public:
  HostExplorer(OutlookHost* host, HostClipboard* clipboard)
      : m_host(host), m_bars(new HostCommandBars(clipboard)) {}
  HostCommandBars& Bars() { return *m_bars; }
  void Select(std::vector<std::string> paths) { m_selection = std::move(paths); }

 protected:
  ~HostExplorer() override { m_bars->Release(); }
  HRESULT Member(HostCall& call) override {
    // The selection object gets a copy of the paths, so a later Select does not change a selection
    // already handed out.
    if (call.Is("Selection", kInvokeGet)) return call.ReturnObject(new HostSelection(m_host, m_selection));
    if (call.Is("CommandBars", kInvokeGet)) {
      m_bars->AddRef();
      return call.ReturnObject(m_bars);
    }
    return kMemberNotFound;
  }

 private:
  OutlookHost* m_host;
  HostCommandBars* m_bars;  // one reference
  std::vector<std::string> m_selection;
};

class HostApplication : public HostObject {
 public:
  explicit HostApplication(OutlookHost* host)
      : m_host(host),
        m_clipboard(new HostClipboard()),
        m_explorer(new HostExplorer(host, m_clipboard)),
        m_explorers(new HostWindows(kIidExplorersEvents)),
        m_inspectors(new HostWindows(kIidInspectorsEvents)),
        m_namespace(new HostNameSpace(host)) {}
  HostExplorer& Explorer() { return *m_explorer; }
  void SetVersion(std::string version) { m_version = std::move(version); }

 protected:
  ~HostApplication() override {
    for (HostObject* o : std::initializer_list<HostObject*>{m_namespace, m_inspectors, m_explorers, m_explorer, m_clipboard})
      o->Release();
  }
  HRESULT Member(HostCall& call) override {
    if (call.Is("ActiveExplorer", kInvokeMethod | kInvokeGet)) return Give(call, m_explorer);
    if (call.Is("Explorers", kInvokeGet)) return Give(call, m_explorers);
    if (call.Is("Inspectors", kInvokeGet)) return Give(call, m_inspectors);
    if (call.Is("Clipboard", kInvokeGet)) return Give(call, m_clipboard);
    if (call.Is("Version", kInvokeGet)) return call.ReturnText(m_version);
    if (call.Is("GetNamespace", kInvokeMethod)) {
      const char* type = call.TextArg(0);
      // Any namespace type other than "MAPI" gives an empty result, not a failure.
      if (type == nullptr || std::strcmp(type, "MAPI") != 0) return call.ReturnObject(nullptr);
      return Give(call, m_namespace);
    }
    return kMemberNotFound;
  }

 private:
  static HRESULT Give(HostCall& call, HostObject* object) {
    // The application keeps its own reference, so each caller gets an added one.
    object->AddRef();
    return call.ReturnObject(object);
  }
  OutlookHost* m_host;
  HostClipboard* m_clipboard;
  HostExplorer* m_explorer;
  HostWindows* m_explorers;
  HostWindows* m_inspectors;
  HostNameSpace* m_namespace;
  std::string m_version = "11.0";
};

int32_t ItemClassOfFile(const std::string& path) {
  std::string error;
  std::unique_ptr<IMessage> message = OpenMessageFile(path.c_str(), &error);
  if (!message) return olMail;  // an unreadable file is still a mail item (its capture fails)
  SPropValue value;
  if (HrGetOneProp(message.get(), PR_MESSAGE_CLASS, &value) < 0) return olMail;
  const std::string& cls = value.bytes;
  // Classes are matched by prefix. For example, "IPM.Note.SMIME" gives olMail and
  // "IPM.Schedule.Meeting.Request" gives olMeetingRequest.
  auto startsWith = [&cls](const char* prefix) { return cls.compare(0, std::strlen(prefix), prefix) == 0; };
  if (startsWith("IPM.Note")) return olMail;
  if (startsWith("IPM.Schedule.Meeting")) return olMeetingRequest;
  if (startsWith("IPM.Task")) return olTask;
  if (startsWith("IPM.Post")) return olPost;
  if (startsWith("REPORT.")) return olReport;
  return olPost;  // any other class is not a mail item
}

OutlookHost::OutlookHost(std::vector<std::string> storeDirs) : m_app(nullptr) {
  for (const std::string& dir : storeDirs) {
    std::string absolute = AbsolutePath(dir);
    // A directory that AbsolutePath cannot resolve is kept as given.
    m_stores.push_back(absolute.empty() ? dir : absolute);
  }
  m_app = new HostApplication(this);
  // When inotify cannot be opened, m_inotify stays negative, and Watch and PumpEvents then do
  // nothing.
  m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

OutlookHost::~OutlookHost() {
  m_app->Release();
  if (m_inotify >= 0) close(m_inotify);
}

QrvDispatch* OutlookHost::Application() { return m_app; }

void OutlookHost::SetVersion(const std::string& version) { m_app->SetVersion(version); }

HostCommandBars& OutlookHost::CommandBars() { return m_app->Explorer().Bars(); }

bool OutlookHost::InStore(const std::string& path) const {
  for (const std::string& store : m_stores)
    if (path.size() > store.size() && path.compare(0, store.size(), store) == 0 && path[store.size()] == '/')
      return true;
  return false;
}

bool OutlookHost::Select(const std::vector<std::string>& paths, std::string* error) {
  std::vector<std::string> selection;
  for (const std::string& path : paths) {
    std::string absolute = AbsolutePath(path);
    if (absolute.empty()) {
      if (error != nullptr) *error = path + ": no such file";
      // The first bad path stops the whole call and leaves the previous selection in place.
      return false;
    }
    if (!InStore(absolute) || FolderOfMessageFile(absolute).empty()) {
      if (error != nullptr) *error = path + ": not a message file in cur/ or new/ of a store";
      return false;
    }
    selection.push_back(absolute);
  }
  m_app->Explorer().Select(std::move(selection));
  return true;
}

std::string OutlookHost::DeletedItemsFolder() {
  if (m_stores.empty()) return std::string();
  // Only the first store is searched: "Deleted Items" first, then "Trash". If neither is a
  // Maildir, "Deleted Items" is created.
  const std::string& store = m_stores.front();
  for (const char* name : {"Deleted Items", "Trash"}) {
    std::string path = store + "/" + name;
    if (IsMaildir(path)) return path;
  }
  std::string path = store + "/Deleted Items";
  return MakeMaildir(path) ? path : std::string();
}

bool OutlookHost::ClickButton(const std::string& caption) {
  // Bars are searched newest first, and the first button with that caption is clicked; 1 is the
  // button type.
  for (auto it = CommandBars().Bars().rbegin(); it != CommandBars().Bars().rend(); ++it) {
    for (HostControl* control : (*it)->Controls()) {
      ControlView view = control->View();
      if (view.type != 1 || view.caption != caption) continue;
      control->Click();
      return true;
    }
  }
  return false;
}

void OutlookHost::Notify(const std::string& path, const char* event, const std::string& detail) {
  if (m_observer) m_observer(path, event, detail);
}

void OutlookHost::Watch(const std::string& folder, HostItems* items) {
  if (m_inotify < 0) return;
  for (const char* sub : {"/new", "/cur"}) {
    // inotify gives the same watch descriptor for a directory already watched, so a second
    // collection on the same folder joins the existing entry.
    int wd = inotify_add_watch(m_inotify, (folder + sub).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    if (wd < 0) continue;
    Watched& watched = m_watches[wd];
    watched.dir = folder + sub;
    if (std::find(watched.items.begin(), watched.items.end(), items) == watched.items.end())
      watched.items.push_back(items);
  }
}

size_t OutlookHost::WatchedFolderCount() const {
  std::set<std::string> folders;
  // Drops the trailing "/new" or "/cur", so a folder watched through both counts once.
  for (const auto& [wd, watched] : m_watches) folders.insert(watched.dir.substr(0, watched.dir.rfind('/')));
  return folders.size();
}

void OutlookHost::Unwatch(HostItems* items) {
  for (auto it = m_watches.begin(); it != m_watches.end();) {
    auto& list = it->second.items;
    list.erase(std::remove(list.begin(), list.end(), items), list.end());
    if (list.empty()) {
      // A directory's watch is removed once no collection is left on it.
      inotify_rm_watch(m_inotify, it->first);
      it = m_watches.erase(it);
    } else {
      ++it;
    }
  }
}

int OutlookHost::PumpEvents(int timeoutMs) {
  if (m_inotify < 0) return 0;
  pollfd pfd{m_inotify, POLLIN, 0};
  // Waits up to timeoutMs for the first event, then drains everything ready without blocking.
  if (poll(&pfd, 1, timeoutMs) <= 0) return 0;
  alignas(inotify_event) char buffer[16 * 1024];
  int delivered = 0;
  for (;;) {
    ssize_t got = read(m_inotify, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      auto* event = reinterpret_cast<inotify_event*>(buffer + at);
      // Records vary in length: each is the header plus len name bytes, so a record cut off by the
      // end of the buffer is skipped.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Skips events without a name and names starting with '.'.
      if (at > got || event->len == 0 || event->name[0] == '.') continue;
      auto watched = m_watches.find(event->wd);
      if (watched == m_watches.end()) continue;
      std::string path = watched->second.dir + "/" + event->name;
      if (access(path.c_str(), F_OK) != 0) continue;  // gone again already
      // The list may change while sinks run: deliver to a copy holding references.
      std::vector<HostItems*> targets = watched->second.items;
      for (HostItems* items : targets) items->AddRef();
      // All sinks for this file share one item object, and each file counts once toward the
      // result, however many sinks receive it.
      auto* item = new HostItem(this, path);
      for (HostItems* items : targets) {
        items->Fire(kIidItemsEvents, "ItemAdd", item);
        items->Release();
      }
      item->Release();
      ++delivered;
    }
  }
  return delivered;
}

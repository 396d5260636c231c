// The host's object model as the add-in sees it: only the members the add-in calls.
//
// Objects are reference counted the way the platform's component model counts them: an
// operation that returns an object hands the caller one reference, which outlook::Ref
// releases when it goes out of scope (so every path, exceptions included, releases exactly
// what it was given). Failed calls throw ComError (platform/ComError.h) with the HRESULT,
// source and description the host gave; results that may legitimately be absent are null
// references instead, as stated per member.
//
// The host side (src/host) implements these interfaces over mail stores on disk; tests
// derive doubles from them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/ComError.h"
#include "platform/ComponentAbi.h"

class IMessage;  // the message property store (platform/MessagePropertyStore.h)

namespace outlook {

// Default folders of a namespace (the host's published numbers).
constexpr int32_t olFolderDeletedItems = 3;
constexpr int32_t olFolderInbox = 6;

class Object;
template <class T>
class Ref;

// What an event source calls: name is the event ("ItemAdd", "NewExplorer", "NewInspector",
// "Click"), item its object argument (the new item, window or the clicked button; may be
// null). Implementations never throw.
class EventSink {
 public:
  virtual void OnEvent(const char* name, Object* item) = 0;

 protected:
  ~EventSink() = default;
};

class Unknown {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;  // the object may be gone when this returns

  // Connects sink to the object's events of the given set (kIidItemsEvents ...); the sink
  // must stay alive until Unadvise. Returns the connection's cookie. Throws ComError (the
  // object raises no such events).
  virtual uint32_t Advise(const QrvIid& events, EventSink* sink) {
    (void)events;
    (void)sink;
    throw ComError(E_NOTIMPL);
  }
  virtual void Unadvise(uint32_t cookie) {
    (void)cookie;
    throw ComError(E_NOTIMPL);
  }

 protected:
  virtual ~Unknown() = default;
};

// One counted reference to T (T derives from Unknown).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(const Ref& other) : m_p(other.m_p) {
    if (m_p != nullptr) m_p->AddRef();
  }
  Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  // A reference to a derived interface converts, sharing the count.
  template <class U>
  Ref(const Ref<U>& other) : m_p(other.get()) {  // NOLINT(google-explicit-constructor)
    if (m_p != nullptr) m_p->AddRef();
  }
  ~Ref() { reset(); }
  Ref& operator=(Ref other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }

  // Takes over a reference the caller already holds (no AddRef).
  static Ref Attach(T* p) {
    Ref ref;
    ref.m_p = p;
    return ref;
  }
  // Adds a reference to p.
  static Ref Share(T* p) {
    if (p != nullptr) p->AddRef();
    return Attach(p);
  }

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }

 private:
  T* m_p = nullptr;
};

class MailItem;
class Folder;
class Folders;
class CommandBars;
class CommandBarButton;

// Members not every object model double needs have a default that throws E_NOTIMPL.
[[noreturn]] inline void NotImplemented() { throw ComError(E_NOTIMPL); }

// An item of a folder or a selection, of any kind (mail, meeting, task, report, post).
class Object : public Unknown {
 public:
  // The mail-item interface of the object, or null for other kinds of item. Never throws.
  virtual Ref<MailItem> QueryMailItem() = 0;
};

class MailItem : public Object {
 public:
  // The item's Extended MAPI message. S_OK with *message set, or a failure HRESULT with
  // *message null. The store belongs to the item and stays valid while the item is held.
  // Never throws.
  virtual HRESULT MAPIOBJECT(IMessage** message) = 0;
  // Moves the item to folder and returns the moved item. Throws ComError.
  virtual Ref<Object> Move(Folder* folder) = 0;
  // The folder holding the item, or null. Throws ComError.
  virtual Ref<Folder> Parent() { NotImplemented(); }
  virtual bool UnRead() { NotImplemented(); }
};

// A collection raising events (Explorers, Inspectors, a folder's Items).
class EventCollection : public Unknown {};

class Folder : public Unknown {
 public:
  // The folder's name (UTF-8). Throws ComError.
  virtual std::string Name() { NotImplemented(); }
  virtual Ref<outlook::Folders> Folders() { NotImplemented(); }
  virtual Ref<EventCollection> Items() { NotImplemented(); }
};

class Folders : public Unknown {
 public:
  virtual int32_t Count() = 0;
  // The folder at the 1-based index; i4 passes the index as a VT_I4 variant instead of
  // VT_INT. Throws ComError outside [1, Count()].
  virtual Ref<Folder> Item(int32_t index, bool i4) = 0;
};

class NameSpace : public Unknown {
 public:
  // A default folder (olFolderDeletedItems, olFolderInbox) of the default store. Throws
  // ComError when it cannot be opened.
  virtual Ref<Folder> GetDefaultFolder(int32_t folderType) = 0;
  // The top-level folders, one per store, or null.
  virtual Ref<outlook::Folders> Folders() { NotImplemented(); }
};

// Office command bars: only the members the add-in sets or reads.
constexpr int32_t msoControlButton = 1;
constexpr int32_t msoControlComboBox = 4;
constexpr int32_t msoControlAutoCompleteCombo = 26;
constexpr int32_t msoButtonIconAndCaption = 3;
constexpr int32_t msoBarTop = 1;

class CommandBarControl : public Unknown {
 public:
  virtual std::string Caption() = 0;
  virtual int32_t Type() = 0;
  // Sets a property: "Caption", "Tag", "TooltipText", "Text" (texts); "Enabled", "Visible"
  // (booleans); "Style", "FaceId" (integers).
  virtual void PutText(const char* property, const char* value) = 0;
  virtual void PutBool(const char* property, bool value) = 0;
  virtual void PutInt(const char* property, int32_t value) = 0;
  virtual void Execute() = 0;
  // The button interface of the control, or null. Never throws.
  virtual Ref<CommandBarButton> QueryButton() = 0;
};

class CommandBarButton : public CommandBarControl {
 public:
  // A 16 x 16 face picture: the bytes of a bitmap file (BMP). Throws ComError.
  virtual void PutPicture(const uint8_t* bitmap, int32_t size) = 0;
  // Takes the face from the clipboard's bitmap. Throws ComError.
  virtual void PasteFace() = 0;
};

class CommandBarControls : public Unknown {
 public:
  virtual int32_t Count() = 0;
  // A new control of the type at the end of the bar.
  virtual Ref<CommandBarControl> Add(int32_t type, bool temporary) = 0;
  // The control at the 1-based index (VT_INT), or null when it is not a control.
  virtual Ref<CommandBarControl> Item(int32_t index) = 0;
};

class CommandBar : public Unknown {
 public:
  virtual Ref<CommandBarControls> Controls() = 0;
  virtual void PutVisible(bool visible) = 0;
};

class CommandBars : public Unknown {
 public:
  virtual int32_t Count() = 0;
  virtual Ref<CommandBar> Item(int32_t index) = 0;
  virtual Ref<CommandBar> Add(const char* name, int32_t position, bool temporary) = 0;
};

// The process's clipboard as the host offers it (a bitmap only).
class Clipboard : public Unknown {
 public:
  // Empties the clipboard and puts the bitmap (BMP file bytes) on it.
  virtual void SetBitmap(const uint8_t* bitmap, int32_t size) = 0;
  virtual bool HasBitmap() = 0;
};

// A snapshot of the items selected in an Explorer.
class Selection : public Unknown {
 public:
  virtual int32_t Count() = 0;
  // The item at the 1-based index (the index travels as an integer variant). Throws
  // ComError outside [1, Count()].
  virtual Ref<Object> Item(int32_t index) = 0;
};

class Explorer : public Unknown {
 public:
  // The current selection, or null when the Explorer has none.
  virtual Ref<outlook::Selection> Selection() = 0;
  // The Explorer's command bars, or null.
  virtual Ref<outlook::CommandBars> CommandBars() { NotImplemented(); }
};

class Application : public Unknown {
 public:
  // The active Explorer, or null when there is none.
  virtual Ref<Explorer> ActiveExplorer() = 0;
  // The namespace of the given type ("MAPI"), or null.
  virtual Ref<NameSpace> GetNamespace(const char* type) = 0;
  // The Explorers and Inspectors collections, or null.
  virtual Ref<EventCollection> Explorers() { NotImplemented(); }
  virtual Ref<EventCollection> Inspectors() { NotImplemented(); }
  // The host's version text ("11.0.8217").
  virtual std::string Version() { NotImplemented(); }
  virtual Ref<outlook::Clipboard> Clipboard() { NotImplemented(); }
};

}  // namespace outlook

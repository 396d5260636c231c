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
#include <utility>

#include "platform/ComError.h"

class IMessage;  // the message property store (platform/MessagePropertyStore.h)

namespace outlook {

// Default folders of a namespace (the host's published numbers).
constexpr int32_t olFolderDeletedItems = 3;
constexpr int32_t olFolderInbox = 6;

class Unknown {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;  // the object may be gone when this returns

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
  explicit operator bool() const { return m_p != nullptr; }
  void reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }

 private:
  T* m_p = nullptr;
};

class MailItem;
class Folder;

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
};

class Folder : public Unknown {};

class NameSpace : public Unknown {
 public:
  // A default folder (olFolderDeletedItems, olFolderInbox) of the default store. Throws
  // ComError when it cannot be opened.
  virtual Ref<Folder> GetDefaultFolder(int32_t folderType) = 0;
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
};

class Application : public Unknown {
 public:
  // The active Explorer, or null when there is none.
  virtual Ref<Explorer> ActiveExplorer() = 0;
  // The namespace of the given type ("MAPI"), or null.
  virtual Ref<NameSpace> GetNamespace(const char* type) = 0;
};

}  // namespace outlook

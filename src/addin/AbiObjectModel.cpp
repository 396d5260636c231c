// The outlook:: interfaces over the component ABI (see AbiObjectModel.h).
#include "addin/AbiObjectModel.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "addin/AbiMessage.h"
#include "addin/ModuleObjects.h"
#include "platform/ComponentObject.h"

using outlook::Ref;

namespace {

constexpr int32_t olMail = 43;  // the item class of a mail item

// A result variant that frees what it holds.
struct Result {
  // Clears its variant on destruction, so any object or text the host returned is freed. Copying
  // is deleted so the same variant is never cleared twice.
  QrvVariant v = AbiEmpty();
  ~Result() { AbiClearVariant(&v); }
  Result() = default;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
};

// Copies the host's text and then frees it with the ABI; a null text gives nullopt.
std::optional<std::string> TakeText(char* text) {
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  AbiFreeText(text);
  return copy;
}

// The object a result holds, its reference moved out (null when it holds none).
QrvDispatch* TakeObject(QrvVariant& v) {
  // Only a dispatch variant that holds an object is taken. Resetting v to empty stops Result's
  // destructor from releasing the reference that is moved out.
  if (v.vt != kVtDispatch || v.object == nullptr) return nullptr;
  auto* object = static_cast<QrvDispatch*>(v.object);
  v = AbiEmpty();
  return object;
}

// An outlook:: interface T over one automation object.
template <class T>
class Disp : public T {
 public:
  explicit Disp(QrvDispatch* object) : m_object(object) {}  // takes the reference
  ~Disp() override { m_object->Release(); }
  // The count starts at 1 for the creator. When it reaches zero the wrapper deletes itself, and
  // its destructor releases the host object.
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override {
    uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  uint32_t Advise(const QrvIid& events, outlook::EventSink* sink) override;
  void Unadvise(uint32_t cookie) override;

 protected:
  // InvokeMember throws ComError on failure, so out.v is set only by a successful call. Callers
  // pass a fresh Result each time.
  void Call(Result& out, const char* member, int32_t kind, std::initializer_list<QrvVariant> args = {}) {
    out.v = InvokeMember(m_object, member, kind, args.begin(), static_cast<int32_t>(args.size()));
  }
  std::string GetText(const char* member) {
    Result r;
    Call(r, member, kInvokeGet);
    // The text is copied before Result frees the variant; a result that is not text gives an empty
    // string.
    return r.v.vt == kVtText && r.v.text != nullptr ? std::string(r.v.text) : std::string();
  }
  int32_t GetInt(const char* member) {
    Result r;
    Call(r, member, kInvokeGet);
    // intValue is read whatever the variant's type is.
    return r.v.intValue;
  }
  void Put(const char* member, QrvVariant value) {
    Result r;
    Call(r, member, kInvokePut, {value});
  }
  // The object a member gives, wrapped as W (null when the host gives none).
  template <class W>
  Ref<typename W::Interface> GetObject(const char* member, int32_t kind = kInvokeGet,
                                       std::initializer_list<QrvVariant> args = {}) {
    // Attach takes over the new wrapper's initial count, and the wrapper owns the reference
    // TakeObject moved out. A null object gives a null Ref.
    Result r;
    Call(r, member, kind, args);
    QrvDispatch* object = TakeObject(r.v);
    if (object == nullptr) return nullptr;
    return Ref<typename W::Interface>::Attach(new W(object));
  }

  // The wrapped host object. The wrapper owns one reference to it and releases it in its
  // destructor.
  QrvDispatch* m_object;

 private:
  std::atomic<uint32_t> m_refs{1};
};

// The add-in's sink seen from the host: events arrive as Invoke with the event's name.
class SinkAdapter final : public ComponentObject<QrvDispatch> {
 public:
  // The host holds it: it counts as an object of the module, which stays loaded meanwhile.
  explicit SinkAdapter(outlook::EventSink* sink) : m_sink(sink) { ++g_moduleObjects; }
  ~SinkAdapter() override { --g_moduleObjects; }
  HRESULT QRV_COMCALL Invoke(const char* member, int32_t kind, const QrvVariant* args, int32_t argCount,
                 QrvVariant* result, QrvExcepInfo* excep) override;

 private:
  bool Answers(const QrvIid& iid) const override { return iid == kIidDispatch; }
  outlook::EventSink* m_sink;
};

template <class T>
uint32_t Disp<T>::Advise(const QrvIid& events, outlook::EventSink* sink) {
  // Looks up the event source on the object. A success with a null source is reported as
  // E_NOINTERFACE.
  QrvEventSource* source = nullptr;
  HRESULT hr = m_object->QueryInterface(&kIidEventSource, reinterpret_cast<void**>(&source));
  if (hr < 0 || source == nullptr) throw ComError(hr < 0 ? hr : E_NOINTERFACE);
  auto* adapter = new SinkAdapter(sink);
  uint32_t cookie = 0;
  hr = source->Advise(&events, adapter, &cookie);
  adapter->Release();  // the source keeps its own reference
  // The source is released before the HRESULT is checked, so a failed Advise leaks no reference.
  source->Release();
  if (hr < 0) throw ComError(hr);
  return cookie;
}

template <class T>
void Disp<T>::Unadvise(uint32_t cookie) {
  // Uses the same event-source lookup as Advise; cookie is the value Advise returned.
  QrvEventSource* source = nullptr;
  HRESULT hr = m_object->QueryInterface(&kIidEventSource, reinterpret_cast<void**>(&source));
  if (hr < 0 || source == nullptr) throw ComError(hr < 0 ? hr : E_NOINTERFACE);
  hr = source->Unadvise(cookie);
  source->Release();
  if (hr < 0) throw ComError(hr);
}

class DispFolder;
class DispFolders;

class DispItem : public Disp<outlook::MailItem> {
 public:
  using Interface = outlook::Object;
  using Disp::Disp;
  // An item is a mail item only when its Class is olMail (43). A ComError while reading Class also
  // means not a mail item. Share adds a reference to this same object.
  Ref<outlook::MailItem> QueryMailItem() override {
    try {
      if (GetInt("Class") != olMail) return nullptr;
    } catch (const ComError&) {
      return nullptr;
    }
    return Ref<outlook::MailItem>::Share(this);
  }
  // Calls Invoke directly rather than InvokeMember, so a failure comes back as an HRESULT instead
  // of a ComError.
  HRESULT MAPIOBJECT(IMessage** message) override {
    *message = nullptr;
    QrvVariant v = AbiEmpty();
    HRESULT hr = m_object->Invoke("MAPIOBJECT", kInvokeGet, nullptr, 0, &v, nullptr);
    if (hr < 0) return hr;
    QrvMapiProp* raw = nullptr;
    if ((v.vt == kVtUnknown || v.vt == kVtDispatch) && v.object != nullptr)
      v.object->QueryInterface(&kIidMapiMessage, reinterpret_cast<void**>(&raw));
    AbiClearVariant(&v);
    if (raw == nullptr) return E_NOINTERFACE;
    // *message is borrowed and stays valid only while this item lives. A second call replaces
    // m_message and invalidates the earlier pointer.
    m_message = NewAbiMessage(raw);  // kept while the item is held
    *message = m_message.get();
    return S_OK;
  }
  Ref<outlook::Object> Move(outlook::Folder* folder) override;
  Ref<outlook::Folder> Parent() override;
  bool UnRead() override { return GetInt("UnRead") != 0; }

 private:
  std::unique_ptr<IMessage> m_message;
};

class DispItems : public Disp<outlook::EventCollection> {
 public:
  using Interface = outlook::EventCollection;
  using Disp::Disp;
};

class DispFolder : public Disp<outlook::Folder> {
 public:
  using Interface = outlook::Folder;
  using Disp::Disp;
  std::string Name() override { return GetText("Name"); }
  Ref<outlook::Folders> Folders() override;
  Ref<outlook::EventCollection> Items() override { return GetObject<DispItems>("Items"); }
  // Returns the host object without adding a reference; the folder keeps ownership.
  QrvDispatch* Raw() const { return m_object; }
};

class DispFolders : public Disp<outlook::Folders> {
 public:
  using Interface = outlook::Folders;
  using Disp::Disp;
  int32_t Count() override { return GetInt("Count"); }
  Ref<outlook::Folder> Item(int32_t index, bool i4) override {
    // i4 chooses between an AbiI4 and an AbiInt index variant; the store loop passes true and the
    // folder loop false.
    return GetObject<DispFolder>("Item", kInvokeMethod, {i4 ? AbiI4(index) : AbiInt(index)});
  }
};

Ref<outlook::Folders> DispFolder::Folders() { return GetObject<DispFolders>("Folders"); }

Ref<outlook::Object> DispItem::Move(outlook::Folder* folder) {
  // Only a DispFolder made here carries a host object to pass, so any other Folder is rejected
  // with E_INVALIDARG. The item the host returns from Move is wrapped as a new DispItem.
  auto* target = dynamic_cast<DispFolder*>(folder);
  if (target == nullptr) throw ComError(E_INVALIDARG);
  return GetObject<DispItem>("Move", kInvokeMethod, {AbiObject(target->Raw())});
}

Ref<outlook::Folder> DispItem::Parent() { return GetObject<DispFolder>("Parent"); }

class DispNameSpace : public Disp<outlook::NameSpace> {
 public:
  using Interface = outlook::NameSpace;
  using Disp::Disp;
  Ref<outlook::Folder> GetDefaultFolder(int32_t type) override {
    return GetObject<DispFolder>("GetDefaultFolder", kInvokeMethod, {AbiI4(type)});
  }
  Ref<outlook::Folders> Folders() override { return GetObject<DispFolders>("Folders"); }
};

class DispSelection : public Disp<outlook::Selection> {
 public:
  using Interface = outlook::Selection;
  using Disp::Disp;
  int32_t Count() override { return GetInt("Count"); }
  Ref<outlook::Object> Item(int32_t index) override {
    return GetObject<DispItem>("Item", kInvokeMethod, {AbiInt(index)});
  }
};

class DispControl : public Disp<outlook::CommandBarButton> {
 public:
  using Interface = outlook::CommandBarControl;
  using Disp::Disp;
  std::string Caption() override { return GetText("Caption"); }
  int32_t Type() override { return GetInt("Type"); }
  void PutText(const char* property, const char* value) override { Put(property, AbiText(value)); }
  void PutBool(const char* property, bool value) override { Put(property, AbiBool(value)); }
  void PutInt(const char* property, int32_t value) override { Put(property, AbiInt(value)); }
  void Execute() override {
    Result r;
    Call(r, "Execute", kInvokeMethod);
  }
  Ref<outlook::CommandBarButton> QueryButton() override {
    try {
      // Works like QueryMailItem: a Type other than msoControlButton, or a ComError while reading
      // Type, gives null.
      if (Type() != outlook::msoControlButton) return nullptr;
    } catch (const ComError&) {
      return nullptr;
    }
    return Ref<outlook::CommandBarButton>::Share(this);
  }
  void PutPicture(const uint8_t* bitmap, int32_t size) override { Put("Picture", AbiBlob(bitmap, size)); }
  void PasteFace() override {
    Result r;
    Call(r, "PasteFace", kInvokeMethod);
  }
};

class DispControls : public Disp<outlook::CommandBarControls> {
 public:
  using Interface = outlook::CommandBarControls;
  using Disp::Disp;
  int32_t Count() override { return GetInt("Count"); }
  Ref<outlook::CommandBarControl> Add(int32_t type, bool temporary) override {
    // Id, Parameter and Before omitted.
    return GetObject<DispControl>("Add", kInvokeMethod,
                                  {AbiInt(type), AbiEmpty(), AbiEmpty(), AbiEmpty(), AbiBool(temporary)});
  }
  Ref<outlook::CommandBarControl> Item(int32_t index) override {
    return GetObject<DispControl>("Item", kInvokeMethod, {AbiInt(index)});
  }
};

class DispBar : public Disp<outlook::CommandBar> {
 public:
  using Interface = outlook::CommandBar;
  using Disp::Disp;
  Ref<outlook::CommandBarControls> Controls() override { return GetObject<DispControls>("Controls"); }
  void PutVisible(bool visible) override { Put("Visible", AbiBool(visible)); }
};

class DispBars : public Disp<outlook::CommandBars> {
 public:
  using Interface = outlook::CommandBars;
  using Disp::Disp;
  int32_t Count() override { return GetInt("Count"); }
  Ref<outlook::CommandBar> Item(int32_t index) override {
    return GetObject<DispBar>("Item", kInvokeMethod, {AbiInt(index)});
  }
  Ref<outlook::CommandBar> Add(const char* name, int32_t position, bool temporary) override {
    // MenuBar omitted.
    return GetObject<DispBar>("Add", kInvokeMethod,
                              {AbiText(name), AbiInt(position), AbiEmpty(), AbiBool(temporary)});
  }
};

class DispExplorer : public Disp<outlook::Explorer> {
 public:
  using Interface = outlook::Explorer;
  using Disp::Disp;
  Ref<outlook::Selection> Selection() override { return GetObject<DispSelection>("Selection"); }
  Ref<outlook::CommandBars> CommandBars() override { return GetObject<DispBars>("CommandBars"); }
};

class DispClipboard : public Disp<outlook::Clipboard> {
 public:
  using Interface = outlook::Clipboard;
  using Disp::Disp;
  void SetBitmap(const uint8_t* bitmap, int32_t size) override {
    Result r;
    Call(r, "SetBitmap", kInvokeMethod, {AbiBlob(bitmap, size)});
  }
  bool HasBitmap() override { return GetInt("HasBitmap") != 0; }
};

class DispCollection : public Disp<outlook::EventCollection> {
 public:
  using Interface = outlook::EventCollection;
  using Disp::Disp;
};

class DispApplication : public Disp<outlook::Application> {
 public:
  using Interface = outlook::Application;
  using Disp::Disp;
  Ref<outlook::Explorer> ActiveExplorer() override { return GetObject<DispExplorer>("ActiveExplorer"); }
  Ref<outlook::NameSpace> GetNamespace(const char* type) override {
    return GetObject<DispNameSpace>("GetNamespace", kInvokeMethod, {AbiText(type)});
  }
  Ref<outlook::EventCollection> Explorers() override { return GetObject<DispCollection>("Explorers"); }
  Ref<outlook::EventCollection> Inspectors() override { return GetObject<DispCollection>("Inspectors"); }
  std::string Version() override { return GetText("Version"); }
  Ref<outlook::Clipboard> Clipboard() override { return GetObject<DispClipboard>("Clipboard"); }
};

// Sets result and excep to empty first, so the host finds defined values on every return.
HRESULT QRV_COMCALL SinkAdapter::Invoke(const char* member, int32_t, const QrvVariant* args, int32_t argCount,
                            QrvVariant* result, QrvExcepInfo* excep) {
  if (result != nullptr) *result = AbiEmpty();
  if (excep != nullptr) *excep = QrvExcepInfo{nullptr, nullptr};
  if (member == nullptr) return E_INVALIDARG;
  Ref<outlook::Object> item;
  // Only a new item travels on to the sink; window and button arguments are not used.
  if (std::strcmp(member, "ItemAdd") == 0 && argCount >= 1 && args[0].vt == kVtDispatch &&
      args[0].object != nullptr) {
    auto* object = static_cast<QrvDispatch*>(args[0].object);
    // The argument still belongs to the host, so a reference is added before DispItem takes one
    // over. The Ref releases it after OnEvent returns.
    object->AddRef();
    item = Ref<outlook::Object>::Attach(new DispItem(object));
  }
  try {
    m_sink->OnEvent(member, item.get());
  } catch (...) {  // an event never lets anything reach the host
    return E_UNEXPECTED;
  }
  return S_OK;
}

}  // namespace

// Both exception texts are taken on every path, so they are freed even on success. On failure the
// result variant is cleared before ComError carries the HRESULT, source and description.
QrvVariant InvokeMember(QrvDispatch* object, const char* member, int32_t kind,
                        const QrvVariant* args, int32_t argCount) {
  if (object == nullptr) throw ComError(E_POINTER);
  QrvVariant result = AbiEmpty();
  QrvExcepInfo excep{nullptr, nullptr};
  HRESULT hr = object->Invoke(member, kind, args, argCount, &result, &excep);
  std::optional<std::string> source = TakeText(excep.source);
  std::optional<std::string> description = TakeText(excep.description);
  if (hr < 0) {
    AbiClearVariant(&result);
    throw ComError(hr, std::move(source), std::move(description));
  }
  return result;
}

Ref<outlook::Application> WrapApplication(QrvDispatch* application) {
  if (application == nullptr) return nullptr;
  // The caller keeps its own reference, so the wrapper adds one of its own to own.
  application->AddRef();
  return Ref<outlook::Application>::Attach(new DispApplication(application));
}

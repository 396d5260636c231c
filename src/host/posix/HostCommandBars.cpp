// The stand-in's command bars (see HostCommandBars.h).
#include "host/posix/HostCommandBars.h"

#include "support/ShellOpen.h"

namespace {

// Control type numbers as the collection's Add and Execute compare them: 1 is a button, the only
// type that raises Click, and 4 is a combo box, whose Execute opens its text.
constexpr int32_t kControlButton = 1;
constexpr int32_t kControlComboBox = 4;
constexpr const char kWebBarName[] = "Web";
constexpr const char kAddressCaption[] = "&Address:";
// Both the clipboard's SetBitmap and a control's Picture refuse a blob longer than this.
constexpr size_t kMaxFaceBytes = 64 * 1024;  // a 16 x 16 face is far smaller

// The controls of one bar as a collection object (Count, Item, Add).
class HostControls : public HostObject {
 public:
  // Holds a reference to the bar so the bar outlives every Controls collection handed out for it.
  explicit HostControls(HostCommandBar* bar) : m_bar(bar) { m_bar->AddRef(); }

 protected:
  ~HostControls() override { m_bar->Release(); }
  HRESULT Member(HostCall& call) override {
    const auto& controls = m_bar->Controls();
    // Each call reads the bar's current list, so a control added through any collection shows at
    // once.
    if (call.Is("Count", kInvokeGet)) return call.ReturnInt(static_cast<int32_t>(controls.size()));
    if (call.Is("Item", kInvokeMethod | kInvokeGet)) {
      size_t at = 0;
      // Item takes a 1-based index, so Item(1) is controls[0].
      if (HRESULT hr = call.ItemIndex(controls.size(), "controls of the bar", &at); hr < 0) return hr;
      HostControl* control = controls[at];
      // The bar keeps its own reference, so the caller gets a second one.
      control->AddRef();
      return call.ReturnObject(control);
    }
    if (call.Is("Add", kInvokeMethod)) {
      int32_t type = kControlButton;
      int32_t temporary = 0;
      // Arguments left out keep their defaults: no type gives a button, and no fifth argument
      // gives a lasting control.
      call.IntArg(0, &type);  // omitted: a button
      call.IntArg(4, &temporary);
      // The bar holds the new control's first reference, and AddRef below gives the caller its
      // own.
      HostControl* control = m_bar->AddControl(type, temporary != 0);
      control->AddRef();
      return call.ReturnObject(control);
    }
    return kMemberNotFound;
  }

 private:
  HostCommandBar* m_bar;
};

}  // namespace

HRESULT HostClipboard::Member(HostCall& call) {
  if (call.Is("SetBitmap", kInvokeMethod)) {
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    // A zero-length blob passes here and leaves the clipboard empty, so HasBitmap then reads
    // false.
    if (!call.BlobArg(0, &bytes, &count) || static_cast<size_t>(count) > kMaxFaceBytes)
      return call.Fail(E_INVALIDARG, "Not a bitmap.");
    m_bitmap.assign(bytes, bytes + count);
    return S_OK;
  }
  if (call.Is("HasBitmap", kInvokeGet)) return call.ReturnBool(!m_bitmap.empty());
  return kMemberNotFound;
}

HostControl::HostControl(int32_t type, bool temporary, HostClipboard* clipboard) : m_clipboard(clipboard) {
  m_clipboard->AddRef();
  m_view.type = type;
  m_view.temporary = temporary;
  m_view.enabled = true;
  m_view.visible = true;
}

ControlView HostControl::View() const {
  ControlView view = m_view;
  if (!m_picture.empty()) {
    // A picture outranks a face id. For example, 1200 pasted bytes show as "pasted (1200 bytes)",
    // whether or not a FaceId was set.
    view.face = (m_pasted ? "pasted (" : "picture (") + std::to_string(m_picture.size()) + " bytes)";
  } else if (m_view.faceId != 0) {
    view.face = "face id " + std::to_string(m_view.faceId);
  } else {
    view.face = "none";
  }
  return view;
}

void HostControl::Click() {
  // The extra reference keeps this object alive until Fire returns.
  AddRef();  // a sink may drop the last other reference
  Fire(kIidButtonEvents, "Click", this);
  Release();
}

bool HostControl::RaisesEvents(const QrvIid& events) const {
  // Only buttons accept Click sinks; Advise refuses other control types.
  return events == kIidButtonEvents && m_view.type == kControlButton;
}

HRESULT HostControl::Put(HostCall& call) {
  // Text and number are both read at the start, because which one is needed depends on the member
  // name.
  const char* text = call.TextArg(0);
  int32_t number = 0;
  bool isNumber = call.IntArg(0, &number);
  struct TextRow {
    const char* name;
    std::string ControlView::*field;
  };
  // The four text properties share one path through a pointer to the matching ControlView field.
  static constexpr TextRow kTexts[] = {{"Caption", &ControlView::caption}, {"Tag", &ControlView::tag},
                                       {"TooltipText", &ControlView::tooltip}, {"Text", &ControlView::text}};
  for (const TextRow& row : kTexts) {
    if (call.member != row.name) continue;
    // A text property refuses a number, and a number property refuses a text.
    if (text == nullptr) return call.Fail(kBadArguments, "A text is expected.");
    m_view.*row.field = text;
    return S_OK;
  }
  if (call.member == "Picture") {
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    // Unlike SetBitmap, an empty picture is refused here, so a stored picture always has at least
    // one byte.
    if (!call.BlobArg(0, &bytes, &count) || count == 0 || static_cast<size_t>(count) > kMaxFaceBytes)
      return call.Fail(E_INVALIDARG, "The picture cannot be used.");
    m_picture.assign(bytes, bytes + count);
    // A picture set directly replaces a pasted one, and View reports it as "picture".
    m_pasted = false;
    return S_OK;
  }
  if (!isNumber) return call.Fail(kBadArguments, "A number is expected.");
  if (call.member == "Enabled") m_view.enabled = number != 0;
  else if (call.member == "Visible") m_view.visible = number != 0;
  else if (call.member == "Style") m_view.style = number;
  else if (call.member == "FaceId") m_view.faceId = number;
  else return kMemberNotFound;
  return S_OK;
}

HRESULT HostControl::Member(HostCall& call) {
  // Every put, whatever its name, goes to Put, which returns kMemberNotFound for names it does not
  // handle.
  if (call.kind == kInvokePut) return Put(call);
  if (call.Is("Caption", kInvokeGet)) return call.ReturnText(m_view.caption);
  if (call.Is("Tag", kInvokeGet)) return call.ReturnText(m_view.tag);
  if (call.Is("TooltipText", kInvokeGet)) return call.ReturnText(m_view.tooltip);
  if (call.Is("Text", kInvokeGet)) return call.ReturnText(m_view.text);
  if (call.Is("Type", kInvokeGet)) return call.ReturnInt(m_view.type);
  if (call.Is("Style", kInvokeGet)) return call.ReturnInt(m_view.style);
  if (call.Is("FaceId", kInvokeGet)) return call.ReturnInt(m_view.faceId);
  if (call.Is("PasteFace", kInvokeMethod)) {
    if (m_clipboard->Bitmap().empty()) return call.Fail(E_FAIL, "The clipboard holds no picture.");
    // Copies the clipboard's bytes, so a later SetBitmap does not change this face.
    m_picture = m_clipboard->Bitmap();
    m_pasted = true;
    return S_OK;
  }
  if (call.Is("Execute", kInvokeMethod)) {
    // Execute succeeds for every type; a type other than a combo box or a button does nothing.
    if (m_view.type == kControlComboBox) {
      Utils::ShellOpen(m_view.text.c_str());  // the page shows in the main window
    } else if (m_view.type == kControlButton) {
      Click();
    }
    return S_OK;
  }
  return kMemberNotFound;
}

HostCommandBar::HostCommandBar(std::string name, bool temporary, HostClipboard* clipboard)
    : m_name(std::move(name)), m_temporary(temporary), m_clipboard(clipboard) {}

HostCommandBar::~HostCommandBar() {
  // Releases the one reference the bar holds for each control it added.
  for (HostControl* control : m_controls) control->Release();
}

HostControl* HostCommandBar::AddControl(int32_t type, bool temporary) {
  // The new control starts with one reference, which m_controls keeps; callers get the pointer
  // borrowed.
  auto* control = new HostControl(type, temporary, m_clipboard);
  m_controls.push_back(control);
  return control;
}

HRESULT HostCommandBar::Member(HostCall& call) {
  if (call.Is("Name", kInvokeGet)) return call.ReturnText(m_name);
  if (call.Is("Visible", kInvokeGet)) return call.ReturnBool(m_visible);
  if (call.Is("Temporary", kInvokeGet)) return call.ReturnBool(m_temporary);
  if (call.Is("Visible", kInvokePut)) {
    int32_t visible = 0;
    if (!call.IntArg(0, &visible)) return call.Fail(kBadArguments, "A boolean is expected.");
    m_visible = visible != 0;
    return S_OK;
  }
  if (call.Is("Controls", kInvokeGet)) return call.ReturnObject(new HostControls(this));
  return kMemberNotFound;
}

HostCommandBars::HostCommandBars(HostClipboard* clipboard) : m_clipboard(clipboard) {
  // Standard is bar 1 and Web is bar 2 for Item, and a bar added later comes after them.
  m_bars.push_back(new HostCommandBar("Standard", false, clipboard));
  auto* web = new HostCommandBar(kWebBarName, false, clipboard);
  web->AddControl(kControlComboBox, false);
  m_bars.push_back(web);
  // The address box's caption, set through the model's own members.
  QrvVariant caption = AbiText(kAddressCaption);
  // The caption goes in through Invoke, so it takes the same Put path as a caption the add-in
  // sets.
  web->Controls()[0]->Invoke("Caption", kInvokePut, &caption, 1, nullptr, nullptr);
}

HostCommandBars::~HostCommandBars() {
  for (HostCommandBar* bar : m_bars) bar->Release();
}

HostCommandBar* HostCommandBars::Find(const std::string& name) const {
  // Searches from the newest bar, so a bar added again under the same name wins over the older
  // one.
  for (auto it = m_bars.rbegin(); it != m_bars.rend(); ++it)
    if ((*it)->Name() == name) return *it;
  return nullptr;
}

HRESULT HostCommandBars::Member(HostCall& call) {
  if (call.Is("Count", kInvokeGet)) return call.ReturnInt(static_cast<int32_t>(m_bars.size()));
  if (call.Is("Item", kInvokeMethod | kInvokeGet)) {
    size_t at = 0;
    if (HRESULT hr = call.ItemIndex(m_bars.size(), "command bars", &at); hr < 0) return hr;
    HostCommandBar* bar = m_bars[at];
    bar->AddRef();
    return call.ReturnObject(bar);
  }
  if (call.Is("Add", kInvokeMethod)) {
    const char* name = call.TextArg(0);
    int32_t temporary = 0;
    // The temporary flag is the fourth argument. A missing name gives "Custom".
    call.IntArg(3, &temporary);
    if (name == nullptr) name = "Custom";
    auto* bar = new HostCommandBar(name, temporary != 0, m_clipboard);
    m_bars.push_back(bar);
    // m_bars keeps the first reference, and this one is the caller's.
    bar->AddRef();
    return call.ReturnObject(bar);
  }
  return kMemberNotFound;
}

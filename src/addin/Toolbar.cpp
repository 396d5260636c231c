// The add-in's toolbar in the active Explorer, its three buttons and their clicks (see
// OutlookAddin.h).
#include <cstring>
#include <string>

#include "addin/FaceBitmaps.h"
#include "addin/OutlookAddin.h"
#include "net/Deployment.h"
#include "support/Registry.h"
#include "support/ShellOpen.h"
#include "support/SystemColors.h"

namespace {

constexpr const char kToolbarName[] = "QrvOutlookHelper";
// An HKCU value under kProductKey: whether it can be read decides if the second button is made,
// and its text gives the login address.
constexpr const char kLoginUrlValue[] = "KTRV ES URL";
// Compared exactly, ampersand included.
constexpr const char kAddressCaption[] = "&Address:";
constexpr const char kHelpPath[] = "/redir.asp?lid=18&prodver=6.4.3.8225";
constexpr int32_t kFallbackFaceId = 352;
constexpr size_t kMaxLoginHostChars = 255;  // of the address after its scheme

// One button's fixed texts and the resource of its face bitmap.
struct ButtonRow {
  const char* caption;
  const char* tag;
  const char* tooltip;
  int32_t faceResource;
};

// In toolbar order, indexed by AddinButton.
constexpr ButtonRow kButtons[kAddinButtonCount] = {
    {"Junk", "Tag for Junk button", "Junk message", kJunkFaceResource},
    {"Quorvane ES", "Tag for Quorvane ES button", "Open Quorvane ES login page", kInfoFaceResource},
    {"Help", "Tag for Help button", "Open online help", kInfoFaceResource},
};

// Scheme and host (with port) of a login address: the text after the scheme up to the first
// blank (at most 255 characters), cut before a '/' that is not its first character. Empty
// when the address starts with neither "http://" nor "https://".
std::string LoginTarget(const std::string& value) {
  for (const char* scheme : {"http://", "https://"}) {
    size_t length = std::strlen(scheme);
    if (value.compare(0, length, scheme) != 0) continue;
    std::string rest = value.substr(length);
    rest = rest.substr(0, rest.find(' '));
    if (rest.size() > kMaxLoginHostChars) rest.resize(kMaxLoginHostChars);
    size_t slash = rest.find('/');
    // A slash at position 0 is kept, so a rest of "/x" stays whole.
    if (slash != std::string::npos && slash != 0) rest.resize(slash);
    return scheme + rest;
  }
  return std::string();
}

}  // namespace

// A missing Explorer, bar collection or new bar returns S_FALSE early. A ComError thrown midway
// also gives S_FALSE, keeping the bar and any buttons already stored in the members.
HRESULT COutlookAddin::CreateToolbar() {
  try {
    outlook::Ref<outlook::Explorer> explorer = m_spApp->ActiveExplorer();
    if (!explorer) return S_FALSE;
    outlook::Ref<outlook::CommandBars> bars = explorer->CommandBars();
    if (!bars) return S_FALSE;
    m_spToolbar = bars->Add(kToolbarName, outlook::msoBarTop, true);
    if (!m_spToolbar) return S_FALSE;
    QrvString loginUrl;
    bool withLogin = ReadStrFromRegistryHKCU(kProductKey, kLoginUrlValue, loginUrl);
    for (int i = 0; i < kAddinButtonCount; ++i) {
      auto which = static_cast<AddinButton>(i);
      // A skipped button leaves its button and sink slots empty, and DisconnectButtons passes them
      // over.
      if (which == AddinButton::kQuorvaneEs && !withLogin) continue;
      m_spButtons[i] = CreateButton(*m_spToolbar, which);
      // A button that could not be made gets no sink; the others are still made.
      if (!m_spButtons[i]) continue;
      m_buttonSinks[i] = std::make_unique<CButtonEventSink>(this, which);
      m_buttonSinks[i]->Connect(m_spButtons[i], kIidButtonEvents);
    }
    // Shown only after all buttons have been added.
    m_spToolbar->PutVisible(true);
    return S_OK;
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
    return S_FALSE;
  }
}

outlook::Ref<outlook::CommandBarButton> COutlookAddin::CreateButton(outlook::CommandBar& bar,
                                                                    AddinButton which) {
  // Indexed by the enum value, so which must be below kAddinButtonCount.
  const ButtonRow& row = kButtons[static_cast<int>(which)];
  try {
    outlook::Ref<outlook::CommandBarControls> controls = bar.Controls();
    if (!controls) return nullptr;
    outlook::Ref<outlook::CommandBarControl> control = controls->Add(outlook::msoControlButton, true);
    // A control that is missing or not a button both give null.
    outlook::Ref<outlook::CommandBarButton> button = control ? control->QueryButton() : nullptr;
    if (!button) return nullptr;
    button->PutText("Caption", row.caption);
    button->PutBool("Enabled", true);
    button->PutInt("Style", outlook::msoButtonIconAndCaption);
    button->PutText("Tag", row.tag);
    button->PutText("TooltipText", row.tooltip);
    button->PutBool("Visible", true);
    SetButtonFace(*button, which);
    return button;
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
    return nullptr;
  }
}

void COutlookAddin::SetButtonFace(outlook::CommandBarButton& button, AddinButton which) {
  std::vector<uint8_t> face = LoadFaceBitmap(kButtons[static_cast<int>(which)].faceResource);
  // The version text comes from DetectOutlookVersion, so it must have run before the toolbar is
  // made; any other text, including empty, takes the clipboard path.
  if (m_strOutlookVersion == "Outlook 2003" || m_strOutlookVersion == "Outlook 2002") {
    // The bitmap's background takes the system button-face colour; an empty bitmap or a failed
    // replacement falls back to kFallbackFaceId.
    if (!face.empty() && ReplaceFaceBackground(face, ButtonFaceColor())) {
      button.PutPicture(face.data(), static_cast<int32_t>(face.size()));
    } else {
      button.PutInt("FaceId", kFallbackFaceId);
    }
    return;
  }
  // Older hosts take the face from the clipboard, whose content it replaces.
  outlook::Ref<outlook::Clipboard> clipboard = m_spApp->Clipboard();
  // If the face could not be loaded, whatever bitmap the clipboard already holds decides between
  // PasteFace and the fallback.
  if (clipboard && !face.empty()) clipboard->SetBitmap(face.data(), static_cast<int32_t>(face.size()));
  if (clipboard && clipboard->HasBitmap()) {
    button.PasteFace();
  } else {
    button.PutInt("FaceId", kFallbackFaceId);
  }
}

void COutlookAddin::DisconnectButtons() {
  // Each sink is disconnected and freed before the button references are dropped.
  for (auto& sink : m_buttonSinks) {
    if (sink) sink->Disconnect();
    sink.reset();
  }
  for (auto& button : m_spButtons) button.reset();
}

void COutlookAddin::OnButtonClick(AddinButton button) {
  switch (button) {
    case AddinButton::kJunk:
      // The Junk button always passes kJunkAction, so this path always reports and moves.
      JunkSelection(kJunkAction);
      break;
    case AddinButton::kQuorvaneEs:
      OpenLoginPage();
      break;
    case AddinButton::kHelp:
      OpenHelpPage();
      break;
  }
}

void COutlookAddin::OpenHelpPage() {
  QrvString address("http://");
  address.Append(GetHelpServerHost());
  address.Append(kHelpPath);
  Utils::ShellOpen(address.CStr());  // the result is not looked at
}

void COutlookAddin::OpenLoginPage() {
  QrvString value;
  // A missing login value ends silently; only an unusable address is logged.
  if (!ReadStrFromRegistryHKCU(kProductKey, kLoginUrlValue, value)) return;
  std::string target = LoginTarget(value.CStr());
  if (target.empty()) {
    LOG_ERROR("Failed to get KTRV ES URL from %s.", value.CStr());
    return;
  }
  try {
    if (!m_spApp) throw ComError(E_POINTER);
    outlook::Ref<outlook::Explorer> explorer = m_spApp->ActiveExplorer();
    if (!explorer) throw ComError(E_POINTER);
    outlook::Ref<outlook::CommandBars> bars = explorer->CommandBars();
    if (!bars) {
      LOG_ERROR("Failed to get Outlook CommandBars object.");
      return;
    }
    outlook::Ref<outlook::CommandBarControl> addressBox;
    // Bars and controls are numbered from 1; the outer loop stops as soon as a box is found, and
    // both counts are read again on every step.
    for (int32_t i = 1; i <= bars->Count() && !addressBox; ++i) {
      outlook::Ref<outlook::CommandBar> bar = bars->Item(i);
      outlook::Ref<outlook::CommandBarControls> controls = bar ? bar->Controls() : nullptr;
      if (!controls) continue;
      for (int32_t j = 1; j <= controls->Count(); ++j) {
        outlook::Ref<outlook::CommandBarControl> control = controls->Item(j);
        if (!control) {
          LOG_ERROR("Failed to get a CommandBarControl from Web tooblar.");
          continue;
        }
        int32_t type = control->Type();
        // Only combo boxes whose caption is exactly kAddressCaption match.
        if ((type == outlook::msoControlComboBox || type == outlook::msoControlAutoCompleteCombo) &&
            control->Caption() == kAddressCaption) {
          addressBox = control;
          break;
        }
      }
    }
    if (!addressBox) {
      LOG_ERROR("Failed to get the Address combo box in Web toolbar.");
      return;
    }
    // The target is typed into the box and Execute runs it, as if the user had entered it.
    addressBox->PutText("Text", target.c_str());
    addressBox->Execute();
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
  }
}

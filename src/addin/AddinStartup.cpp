// Start-up and shutdown of the add-in, the Inbox watch and the login-address messages (see
// OutlookAddin.h).
#include <cstdlib>
#include <memory>

#include "addin/COutlookShimServices.h"
#include "addin/InboxNames.h"
#include "addin/LoginAddress.h"
#include "addin/OutlookAddin.h"
#include "capture/MapiCapture.h"
#include "model/QrvMessage.h"
#include "model/QrvVector.h"
#include "net/ConfigUpdate.h"
#include "net/InstallationIdentity.h"
#include "support/QrvDirs.h"
#include "support/Registry.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

constexpr const char kMailNamespace[] = "MAPI";
constexpr const char kLoginUrlField[] = "X-Qrv-loginurl";
constexpr const char kLoginUrlValue[] = "KTRV ES URL";
constexpr const char kTrustedDomainsValue[] = "Trusted Login Domains";
constexpr const char kJournalDirName[] = "otlog";
constexpr const char kGuidPrefix[] = "wnq_";

// The version text of a major version number.
const char* VersionText(long major) {
  // Any major version of 11 or more maps to "Outlook 2003". Below 8, or an unparsable version
  // (strtol returns 0), gives an empty text.
  if (major >= 11) return "Outlook 2003";
  if (major == 10) return "Outlook 2002";
  if (major == 9) return "Outlook 2000";
  if (major == 8) return "Outlook 98";
  return "";
}

}  // namespace

// Steps run in order. The thumbprint engine is initialized with the shim services made just before
// it, and InitGUID runs before RunConfigurationUpdate, which reads m_strGUID. A null object or a
// ComError stops the sequence with S_FALSE, and anything already made stays until OnDisconnection.
HRESULT COutlookAddin::OnConnection(outlook::Ref<outlook::Application> application) {
  InitLogging();
  try {
    if (!application) return S_FALSE;
    m_spApp = std::move(application);
    outlook::Ref<outlook::EventCollection> explorers = m_spApp->Explorers();
    if (!explorers) return S_FALSE;
    m_pExplorersSink = std::make_unique<CExplorersEventsWrapper>();
    m_pExplorersSink->Connect(explorers, kIidExplorersEvents);
    outlook::Ref<outlook::EventCollection> inspectors = m_spApp->Inspectors();
    if (!inspectors) return S_FALSE;  // the Explorers collection goes with its reference
    m_pInspectorsSink = std::make_unique<CInspectorsEventsWrapper>();
    m_pInspectorsSink->Connect(inspectors, kIidInspectorsEvents);
    DetectOutlookVersion();
    CreateToolbar();
    m_pShimServices = std::make_unique<COutlookShimServices>();
    QrvString journalDir = GetUserDataPath(kJournalDirName, 0);
    m_journal.Open(journalDir.CStr());
    m_pThumbprints = std::make_unique<MessageThumbprints>();
    m_pThumbprints->Initialize(m_pShimServices.get());
    SubscribeInboxes();
    InitGUID();
    RunConfigurationUpdate(m_strGUID.CStr());
    return S_OK;
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
    return S_FALSE;
  }
}

// Each member is checked or reset whether or not it was made, so this also cleans up after a
// connection that stopped early. Inbox sinks are disconnected before the list that owns them is
// cleared.
HRESULT COutlookAddin::OnDisconnection() {
  DisconnectButtons();
  m_journal.Close();
  if (m_pExplorersSink) m_pExplorersSink->Disconnect();
  m_pExplorersSink.reset();
  if (m_pInspectorsSink) m_pInspectorsSink->Disconnect();
  m_pInspectorsSink.reset();
  m_pShimServices.reset();
  for (auto& sink : m_inboxSinks) sink->Disconnect();
  m_inboxSinks.clear();
  // Not in the original order of things, but nothing may outlive the module: the engine,
  // the bar and the application go too (a new connection makes them again).
  m_pThumbprints.reset();
  m_spToolbar.reset();
  m_spApp.reset();
  return S_OK;
}

void COutlookAddin::DetectOutlookVersion() {
  m_strOutlookVersion.clear();
  try {
    std::string version = m_spApp->Version();
    // Keeps the text before the first dot; with no dot, find gives npos and the whole text is
    // kept. For example, "11.0.5608" gives "11", which maps to "Outlook 2003".
    std::string major = version.substr(0, version.find('.'));
    m_strOutlookVersion = VersionText(std::strtol(major.c_str(), nullptr, 10));
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
  }
}

// Stores are numbered from 1 to Count. A ComError in one store is logged and the next store is
// still tried; a ComError from Count itself reaches OnConnection.
void COutlookAddin::SubscribeInboxes() {
  outlook::Ref<outlook::NameSpace> mapi = m_spApp->GetNamespace(kMailNamespace);
  if (!mapi) {
    LOG_ERROR("Failed to get MAPI namespace.");
    return;
  }
  outlook::Ref<outlook::Folders> stores = mapi->Folders();
  if (!stores) {
    LOG_ERROR("Failed to get MAPI folders.");
    return;
  }
  int32_t count = stores->Count();
  for (int32_t i = 1; i <= count; ++i) {
    try {
      SubscribeStoreInboxes(*stores.get(), i);
    } catch (const ComError& error) {
      LOG_COM_ERROR(LOG_ERROR, error);
    }
  }
}

void COutlookAddin::SubscribeStoreInboxes(outlook::Folders& stores, int32_t index) {
  outlook::Ref<outlook::Folder> store = stores.Item(index, true);
  if (!store) return;
  outlook::Ref<outlook::Folders> folders = store->Folders();
  if (!folders) return;
  int codePage = SystemCodePage();
  // Count is read again on each pass.
  for (int32_t j = 1; j <= folders->Count(); ++j) {
    outlook::Ref<outlook::Folder> folder = folders->Item(j, false);
    // Folder names are tested with the system code page.
    if (!folder || !IsInboxName(folder->Name(), codePage)) continue;
    outlook::Ref<outlook::EventCollection> items;
    try {
      // A folder whose items cannot be read is logged with the host's error and skipped. A null
      // collection is logged as E_POINTER.
      items = folder->Items();
    } catch (const ComError& error) {
      LOG_ERROR("Failed to get Inbox items collection with error = %X.",
                static_cast<unsigned>(error.Error()));
      continue;
    }
    if (!items) {
      LOG_ERROR("Failed to get Inbox items collection with error = %X.", static_cast<unsigned>(E_POINTER));
      continue;
    }
    // The sink is kept in m_inboxSinks so that OnDisconnection can disconnect it.
    auto sink = std::make_unique<CItemsEventWrapper>(items, folder, this);
    sink->Connect();
    m_inboxSinks.push_back(std::move(sink));
  }
}

// The GUID is cleared first, so a failed read leaves it empty. A found identity is prefixed; for
// example, "abc" becomes "wnq_abc".
void COutlookAddin::InitGUID() {
  m_strGUID.Clear();
  QrvString identity;
  int found = ReadInstallationIdentity(0, identity, true, true);
  if (found != 0 && !identity.IsEmpty()) {
    m_strGUID = kGuidPrefix;
    m_strGUID.Append(identity);
    LOG_DEVINFO("COutlookAddin::InitGUID m_strGUID=%s", m_strGUID.CStr());
  } else {
    LOG_DEVINFO("COutlookAddin::InitGUID QrvGuid::Failed || m_strGUID.Length() == 0");
  }
}

void COutlookAddin::ProcessLoginAddressMessage(outlook::MailItem* item) {
  try {
    IMessage* mapiMessage = nullptr;
    // The message is borrowed from the item, which keeps it alive, so it is not freed here.
    if (item == nullptr || item->MAPIOBJECT(&mapiMessage) < 0 || mapiMessage == nullptr) return;
    std::unique_ptr<QrvMessage> message(CaptureMessage(mapiMessage));
    if (!message) return;
    std::unique_ptr<QrvStringVector> values(message->getHeaders(kLoginUrlField));
    if (!values) return;
    QrvString trusted;
    ReadStrFromRegistryHKCU(kProductKey, kTrustedDomainsValue, trusted);
    // Every header value is trimmed and checked against the trusted domains read from the
    // registry. Each accepted address overwrites the same registry value, so the last accepted one
    // stays. A rejected address is logged, cut to 200 characters.
    for (int32_t i = 0; i < values->Count(); ++i) {
      std::string address = TrimLoginAddress(values->At(i)->CStr());
      std::string reason;
      if (!IsAcceptableLoginAddress(address, trusted.CStr(), &reason)) {
        LOG_ERROR("Ignored login address from mail (%s): %.200s", reason.c_str(), address.c_str());
        continue;
      }
      WriteStrToRegistryHKCU(kProductKey, kLoginUrlValue, address.c_str());
    }
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
  }
}

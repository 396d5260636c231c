// COutlookAddin: the add-in object. For its whole connection it holds the host's application
// object, the toolbar with its buttons and their sinks, the window and Inbox sinks and the
// journal, and owns the host services and the one thumbprint engine.
//
// Start-up (OnConnection, AddinStartup.cpp): log, window sinks, version, toolbar, host
// services, journal, engine, Inbox sinks, identity, configuration update, in that order;
// OnDisconnection undoes the sinks and frees the services. A second connection of the same
// object repeats every step.
//
// The Junk command (JunkCommand.cpp): for every selected mail item, capture the message
// from its MAPI properties, compute its thumbprint table, mark it with the action "A" = "J",
// hand it to the host services' report and move the item to Deleted Items. Nothing is shown
// to the user; every outcome ends in a log line, and no error leaves the command. It runs
// on the host's user-interface thread; the report's upload is the only work that leaves it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addin/EventSinks.h"
#include "model/QrvString.h"
#include "platform/OutlookObjectModel.h"
#include "support/Log.h"
#include "support/StartupJournal.h"

class COutlookShimServices;
class MessageThumbprints;
class QrvMessage;

// The action the "Junk" button passes; any other action walks the selection and does nothing.
constexpr int32_t kJunkAction = 1;

// Logs a host error in the add-in's single format at the given log macro's level, from the
// catch site. A missing source or description prints as "(null)".
#define LOG_COM_ERROR(LOG_MACRO, error)                                                      \
  LOG_MACRO("_com_error exception - Source: %s, Error: %ld, Description: %s, ErrorMessage: %s", \
            ComErrorText((error).Source()), static_cast<long>((error).Error()),              \
            ComErrorText((error).Description()), (error).ErrorMessage())

// The text of an optional error field: "(null)" when missing.
inline const char* ComErrorText(const char* text) { return text != nullptr ? text : "(null)"; }

class COutlookAddin {
 public:
  COutlookAddin();
  virtual ~COutlookAddin();
  COutlookAddin(const COutlookAddin&) = delete;
  COutlookAddin& operator=(const COutlookAddin&) = delete;

  // Opens the log and sets its level (support/LogInit.h); the first step of the connection.
  void InitLogging();

  // The connection: S_OK, or S_FALSE when a step failed (what was made before stays).
  HRESULT OnConnection(outlook::Ref<outlook::Application> application);
  HRESULT OnDisconnection();

  // The Outlook version text of the connection: "Outlook 2003" ... or empty.
  const std::string& OutlookVersion() const { return m_strOutlookVersion; }
  const QrvString& Guid() const { return m_strGUID; }
  size_t InboxSinkCount() const { return m_inboxSinks.size(); }

  // Button clicks (the button sinks call these).
  void OnButtonClick(AddinButton button);
  void OpenHelpPage();
  void OpenLoginPage();

  // A new item in a watched Inbox (CItemsEventWrapper checks kind, folder and unread).
  void ProcessLoginAddressMessage(outlook::MailItem* item);

  // The "Junk" button: walks the active Explorer's selection in order (the count is read
  // again before every step) and calls JunkMessage for every mail item when action is
  // kJunkAction; other kinds of item are skipped silently. No selection: nothing happens.
  // A host error outside JunkMessage is logged (Error) and ends the walk.
  void JunkSelection(int32_t action);
  // Reports one item and moves it to Deleted Items. No MAPI object: nothing happens at all.
  // A capture that builds no message is logged (DevInfo) and the item is still moved. A host
  // error before the move is logged (Error) and the item stays; an error of the move is
  // logged (DevInfo) after the report has been handed over. The caller keeps its reference.
  void JunkMessage(outlook::MailItem* item);

 protected:
  // Captures the item's message: a new heap message the caller deletes, or null.
  // getEmailMessage by default; tests substitute their own.
  virtual QrvMessage* CaptureMessage(IMessage* mapiMessage);

  outlook::Ref<outlook::Application> m_spApp;
  std::unique_ptr<COutlookShimServices> m_pShimServices;
  std::unique_ptr<MessageThumbprints> m_pThumbprints;

 private:
  void DetectOutlookVersion();
  void SubscribeInboxes();
  void SubscribeStoreInboxes(outlook::Folders& stores, int32_t index);
  void InitGUID();
  // Toolbar.cpp: the bar and its buttons in the active Explorer; S_FALSE on failure.
  HRESULT CreateToolbar();
  outlook::Ref<outlook::CommandBarButton> CreateButton(outlook::CommandBar& bar, AddinButton which);
  void SetButtonFace(outlook::CommandBarButton& button, AddinButton which);
  void DisconnectButtons();

  std::string m_strOutlookVersion;
  QrvString m_strGUID;
  outlook::Ref<outlook::CommandBar> m_spToolbar;
  outlook::Ref<outlook::CommandBarButton> m_spButtons[kAddinButtonCount];
  std::unique_ptr<CButtonEventSink> m_buttonSinks[kAddinButtonCount];
  std::unique_ptr<CExplorersEventsWrapper> m_pExplorersSink;
  std::unique_ptr<CInspectorsEventsWrapper> m_pInspectorsSink;
  std::vector<std::unique_ptr<CItemsEventWrapper>> m_inboxSinks;
  StartupJournal m_journal;

  // Thumbprints the captured message, marks the table and hands it to the report.
  void ReportMessage(QrvMessage& message);
  // Moves the item to the default store's Deleted Items. Throws ComError.
  void MoveToDeletedItems(outlook::MailItem* item);
};

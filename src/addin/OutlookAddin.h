// COutlookAddin: the add-in object. For its whole connection it holds the host's application
// object, and owns the host services and the one thumbprint engine.
//
// The Junk command (JunkCommand.cpp): for every selected mail item, capture the message
// from its MAPI properties, compute its thumbprint table, mark it with the action "A" = "J",
// hand it to the host services' report and move the item to Deleted Items. Nothing is shown
// to the user; every outcome ends in a log line, and no error leaves the command. It runs
// on the host's user-interface thread; the report's upload is the only work that leaves it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/OutlookObjectModel.h"
#include "support/Log.h"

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
  // Thumbprints the captured message, marks the table and hands it to the report.
  void ReportMessage(QrvMessage& message);
  // Moves the item to the default store's Deleted Items. Throws ComError.
  void MoveToDeletedItems(outlook::MailItem* item);
};

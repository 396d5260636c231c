// The Junk command of the add-in (see OutlookAddin.h).
#include <memory>

#include "addin/COutlookShimServices.h"
#include "addin/OutlookAddin.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "support/Log.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

// The action marker: a one-letter key no thumbprint family uses; "J" is junk.
constexpr const char kActionKey[] = "A";
constexpr const char kActionJunk[] = "J";
constexpr const char kMailNamespace[] = "MAPI";

}  // namespace

void COutlookAddin::JunkSelection(int32_t action) {
  try {
    // Calling through a missing object is the host's invalid-pointer error.
    if (!m_spApp) throw ComError(E_POINTER);
    outlook::Ref<outlook::Explorer> explorer = m_spApp->ActiveExplorer();
    if (!explorer) throw ComError(E_POINTER);
    outlook::Ref<outlook::Selection> selection = explorer->Selection();
    if (!selection) return;
    for (int32_t i = 1; i <= selection->Count(); ++i) {
      outlook::Ref<outlook::Object> object = selection->Item(i);
      outlook::Ref<outlook::MailItem> mail;
      if (object) mail = object->QueryMailItem();
      if (mail && action == kJunkAction) JunkMessage(mail.get());
    }
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
  }
}

void COutlookAddin::JunkMessage(outlook::MailItem* item) {
  if (item == nullptr) return;
  std::unique_ptr<QrvMessage> message;  // deleted with its table when the item is done
  try {
    IMessage* mapiMessage = nullptr;
    if (item->MAPIOBJECT(&mapiMessage) < 0 || mapiMessage == nullptr) return;
    message.reset(CaptureMessage(mapiMessage));
    if (message == nullptr) {
      LOG_DEVINFO("COutlookAddin::JunkMessage pQrvMessage == NULL");
    } else {
      ReportMessage(*message);
    }
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
    return;  // the item stays where it is
  }
  // The report is on its way whatever happens to the move.
  try {
    MoveToDeletedItems(item);
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_DEVINFO, error);
  }
}

void COutlookAddin::ReportMessage(QrvMessage& message) {
  QrvStringMap* table =
      message.getThumbprints(m_pThumbprints.get(), message.getLanguageMask(), true);
  if (table == nullptr) return;
  table->Set(kActionKey, kActionJunk);
  // The host services copy what they need before returning; the table may go at once.
  if (m_pShimServices != nullptr) m_pShimServices->ReportThumbprints(table);
  LOG_DEVINFO("COutlookAddin::JunkMessage pmapThumbprint items=%d", table->Count());
}

void COutlookAddin::MoveToDeletedItems(outlook::MailItem* item) {
  if (!m_spApp) throw ComError(E_POINTER);
  outlook::Ref<outlook::NameSpace> mapi = m_spApp->GetNamespace(kMailNamespace);
  if (!mapi) throw ComError(E_POINTER);
  outlook::Ref<outlook::Folder> deletedItems = mapi->GetDefaultFolder(outlook::olFolderDeletedItems);
  if (!deletedItems) throw ComError(E_POINTER);
  item->Move(deletedItems.get());  // the moved item's reference is released at once
}

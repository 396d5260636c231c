// The add-in's event sinks (see EventSinks.h).
#include "addin/EventSinks.h"

#include <cstring>

#include "addin/OutlookAddin.h"

CEventConnection::~CEventConnection() { Disconnect(); }

void CEventConnection::Connect(outlook::Ref<outlook::Unknown> source, const QrvIid& events) {
  Disconnect();
  if (!source) throw ComError(E_POINTER);
  m_cookie = source->Advise(events, this);
  m_source = std::move(source);
  m_connected = true;
}

void CEventConnection::Disconnect() {
  if (!m_connected) return;
  m_connected = false;
  try {
    m_source->Unadvise(m_cookie);
  } catch (const ComError&) {
    // The source is gone or has forgotten the connection: nothing is left to undo.
  }
  m_source.reset();
}

void CButtonEventSink::OnEvent(const char* name, outlook::Object*) {
  if (name != nullptr && std::strcmp(name, "Click") == 0) m_addin->OnButtonClick(m_button);
}

void CItemsEventWrapper::OnEvent(const char* name, outlook::Object* item) {
  if (name == nullptr || std::strcmp(name, "ItemAdd") != 0 || item == nullptr) return;
  try {
    outlook::Ref<outlook::MailItem> mail = item->QueryMailItem();
    if (!mail) return;
    outlook::Ref<outlook::Folder> parent = mail->Parent();
    if (!parent) return;
    // An exact comparison of the two names.
    if (parent->Name() != m_folder->Name()) return;
    if (mail->UnRead()) m_addin->ProcessLoginAddressMessage(mail.get());
  } catch (const ComError& error) {
    LOG_COM_ERROR(LOG_ERROR, error);
  }
}

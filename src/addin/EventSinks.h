// The add-in's event sinks: one per toolbar button (Click), the Explorers and Inspectors
// sinks (NewExplorer / NewInspector, which do nothing: windows opened later get no toolbar)
// and one per watched Inbox (ItemAdd). Each is connected to its source with Advise and
// disconnected once with Unadvise; a sink never lets an error reach the host.
#pragma once

#include <cstdint>

#include "platform/OutlookObjectModel.h"

class COutlookAddin;

enum class AddinButton { kJunk = 0, kQuorvaneEs = 1, kHelp = 2 };
constexpr int kAddinButtonCount = 3;

// A connection of a sink to one source's event set.
class CEventConnection : public outlook::EventSink {
 public:
  virtual ~CEventConnection();
  // Connects; throws ComError when the source refuses.
  void Connect(outlook::Ref<outlook::Unknown> source, const QrvIid& events);
  // Disconnects when connected; a failure is ignored (the source may be gone).
  void Disconnect();
  bool Connected() const { return m_connected; }

 private:
  outlook::Ref<outlook::Unknown> m_source;
  uint32_t m_cookie = 0;
  bool m_connected = false;
};

class CButtonEventSink : public CEventConnection {
 public:
  CButtonEventSink(COutlookAddin* addin, AddinButton button) : m_addin(addin), m_button(button) {}
  void OnEvent(const char* name, outlook::Object* item) override;

 private:
  COutlookAddin* m_addin;
  AddinButton m_button;
};

class CExplorersEventsWrapper : public CEventConnection {
 public:
  void OnEvent(const char*, outlook::Object*) override {}
};

class CInspectorsEventsWrapper : public CEventConnection {
 public:
  void OnEvent(const char*, outlook::Object*) override {}
};

// Watches one Inbox: a new unread mail item whose parent has the Inbox's name goes to the
// add-in as a possible login-address message.
class CItemsEventWrapper : public CEventConnection {
 public:
  CItemsEventWrapper(outlook::Ref<outlook::EventCollection> items,
                     outlook::Ref<outlook::Folder> folder, COutlookAddin* addin)
      : m_items(std::move(items)), m_folder(std::move(folder)), m_addin(addin) {}
  void Connect() { CEventConnection::Connect(m_items, kIidItemsEvents); }
  void OnEvent(const char* name, outlook::Object* item) override;

 private:
  outlook::Ref<outlook::EventCollection> m_items;
  outlook::Ref<outlook::Folder> m_folder;
  COutlookAddin* m_addin;
};

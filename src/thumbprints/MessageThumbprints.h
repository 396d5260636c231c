// MessageThumbprints: the thumbprint engine, one per add-in. Created zeroed, then
// Initialize()d once with the host services; ComputeThumbprints fills a message's table.
#pragma once

class QrvMessage;
class QrvShimServices;
class QrvStringMap;

class MessageThumbprints {
 public:
  MessageThumbprints();
  virtual ~MessageThumbprints();
  MessageThumbprints(const MessageThumbprints&) = delete;
  MessageThumbprints& operator=(const MessageThumbprints&) = delete;

  // False only when hostServices is null. Loads the word lists, the URL templates and the
  // numeric matcher (each falls back to its built-in default).
  bool Initialize(QrvShimServices* hostServices);
  // False, adding nothing, when not initialised or message/table is null. The language
  // value is passed through by the message and not used. profile: true "collab",
  // false "autojunk".
  bool ComputeThumbprints(QrvMessage* message, QrvStringMap* table, int language, bool profile);
  bool IsInitialized() const { return m_initialized; }

 private:
  bool m_initialized = false;
  QrvShimServices* m_services = nullptr;
};

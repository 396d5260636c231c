// The in-memory form shared by the message property stores: a bag of property values per
// message, attachment and recipient, and the IMessage that serves them. The .msg and RFC 822
// stores only fill a StoredMessageData; everything a caller sees goes through StoredMessage.
//
// Changes made through the message (RTFSync, SaveChanges) stay in memory: the file a store
// was read from is never written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessagePropertyStore.h"

class MessagePropertyBag {
 public:
  // Stores a value under its property id, replacing any value of the same id.
  void Set(SPropValue value);
  void Remove(uint32_t propId);
  const SPropValue* FindId(uint32_t propId) const;
  bool Has(uint32_t propId) const { return FindId(propId) != nullptr; }
  size_t Size() const { return m_values.size(); }

  // The value for a tag: the stored value when its type matches (PT_UNSPECIFIED matches
  // any type), a string converted between PT_STRING8 and PT_UNICODE through codePage, or a
  // PT_ERROR value with MAPI_E_NOT_FOUND.
  SPropValue Get(uint32_t tag, int codePage) const;
  // The bytes OpenPropertyStream serves for a tag: binary as is, 8-bit strings as bytes,
  // Unicode strings as UTF-16LE, converted like Get. False when the property is missing
  // or not a string or binary property.
  bool StreamBytes(uint32_t tag, int codePage, std::string* out) const;

 private:
  std::map<uint32_t, SPropValue> m_values;  // by property id
};

struct StoredMessageData {
  MessagePropertyBag properties;
  std::vector<MessagePropertyBag> attachments;  // attachment number = index
  std::vector<MessagePropertyBag> recipients;
};

class StoredMessage : public IMessage {
 public:
  explicit StoredMessage(StoredMessageData data);

  HRESULT GetProps(const SPropTagArray& tags, uint32_t flags,
                   std::vector<SPropValue>* values) override;
  HRESULT OpenPropertyStream(uint32_t tag, uint32_t interfaceOptions, uint32_t flags,
                             std::unique_ptr<IStream>* stream) override;
  HRESULT SaveChanges(uint32_t flags) override;
  HRESULT OpenPropertyTable(uint32_t tag, uint32_t interfaceOptions, uint32_t flags,
                            std::unique_ptr<IMAPITable>* table) override;
  HRESULT OpenAttach(int32_t attachmentNumber, uint32_t flags,
                     std::unique_ptr<IAttach>* attach) override;
  HRESULT RTFSync(uint32_t flags, bool* updated) override;

  // The code page of 8-bit strings: PR_MESSAGE_CODEPAGE, else PR_INTERNET_CPID, else 1252.
  int CodePage() const;
  const StoredMessageData& Data() const { return *m_data; }

 private:
  std::shared_ptr<StoredMessageData> m_data;  // shared with opened attachments and tables
};

// RTF for a plain-text body, as a store writes it when it synchronises the RTF body.
std::string PlainTextToRtf(const std::u16string& text);

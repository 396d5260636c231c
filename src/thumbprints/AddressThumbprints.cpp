// Step 7: relay and originating addresses. The "from" addresses of the Received fields that
// are not reserved (at most two are used), an "X-Originating-SIP" value in front of them and
// the dotted address of "X-Originating-IP" behind them become "IP.i", "PB.i", "SB.i" and
// "XB.i" (the encoded address) with "plain." twins (the dotted quad).
#include <cstring>
#include <memory>

#include "analyzers/BoundedCopy.h"
#include "analyzers/IpAddressClasses.h"
#include "model/HeaderFields.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/MessageThumbprints.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

constexpr size_t kAddressCopySize = 30;  // at most 29 bytes of the value are looked at
constexpr int kMaxReceivedAddresses = 2;

void SetPair(QrvStringMap& table, const char* family, int i, const char* value, const char* clear) {
  QrvString key(family);
  key.AppendInt(i);
  if (value != nullptr) table.Set(key.CStr(), value);
  QrvString plainKey("plain.");
  plainKey.Append(key);
  table.Set(plainKey.CStr(), clear);
}

}  // namespace

bool IPMaskSet::IsReserved(const char* address) const {
  return m_reservedPrefixes && IsReservedAddress(address, 0);
}

namespace engine {

bool ExtractDottedAddress(const char* value, QrvString& out) {
  if (value == nullptr) return false;
  char copy[kAddressCopySize];
  BoundedCopy(copy, value[0] == '[' ? value + 1 : value, sizeof copy);
  if (char* bracket = std::strchr(copy, ']')) *bracket = '\0';
  int groups = 1, digits = 0;
  for (const char* p = copy; *p != '\0'; ++p) {
    if (*p == '.') {
      if (++groups > 4) return false;
      digits = 0;
    } else if (*p >= '0' && *p <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  if (groups != 4) return false;
  out.Assign(copy);
  return true;
}

void AddReceivedAddressThumbprints(const MessageThumbprints& engine, QrvMessage& message,
                                   QrvStringMap& table) {
  QrvStringVector addrs;
  std::unique_ptr<QrvStringVector> received(message.getHeaders("received"));
  for (int32_t i = 0; received && i < received->Count(); ++i) {
    std::unique_ptr<QrvStringMap> fields(parseReceived(received->At(i)->CStr(), false));
    const char* ip = fields ? fields->Get("from.ip") : nullptr;
    if (ip != nullptr && !engine.IsReserved(ip)) addrs.PushCopy(ip);
  }
  int count = std::min(addrs.Count(), kMaxReceivedAddresses);
  int pbLimit = 1;
  std::unique_ptr<QrvStringVector> sip(message.getHeaders("X-Originating-SIP"));
  if (sip && sip->Count() > 0) {
    addrs.InsertAt(new QrvString(*sip->At(0)), 0);
    ++count;
    pbLimit = 2;
  }
  std::unique_ptr<QrvStringVector> origin(message.getHeaders("X-Originating-IP"));
  QrvString dotted;
  if (origin && origin->Count() > 0 && ExtractDottedAddress(origin->At(0)->CStr(), dotted)) {
    addrs.PushCopy(dotted.CStr());
    ++count;
  }
  for (int i = 0; i < count; ++i) {
    const QrvString* a = addrs.At(i);
    QrvString v;
    if (a == nullptr || !EncodeIpv4(a->CStr(), v)) continue;
    SetPair(table, "IP.", i, v.CStr(), a->CStr());
    SetPair(table, "PB.", i, i < pbLimit ? v.CStr() : nullptr, a->CStr());
    SetPair(table, "SB.", i, v.CStr(), a->CStr());
    SetPair(table, "XB.", i, v.CStr(), a->CStr());
  }
}

}  // namespace engine

// The base of every object of the Outlook stand-in: reference counting, QueryInterface, the
// automation Invoke turned into one virtual call per member, errors with source and
// description, and the connections of event sinks (Advise / Unadvise) with their firing.
//
// Objects are used on the host's one event thread; nothing here is synchronised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComponentAbi.h"

// The source text of every error the host raises.
constexpr const char kHostErrorSource[] = "Outlook";
// DISP_E_MEMBERNOTFOUND and DISP_E_BADPARAMCOUNT: an unknown member, wrong arguments.
constexpr HRESULT kMemberNotFound = static_cast<HRESULT>(0x80020003);
constexpr HRESULT kBadArguments = static_cast<HRESULT>(0x8002000E);

// One call of a member, as a handler sees it.
struct HostCall {
  std::string_view member;
  int32_t kind;
  const QrvVariant* args;
  int32_t argCount;
  QrvVariant* result;  // never null inside a handler
  QrvExcepInfo* excep;

  bool Is(const char* name, int32_t kinds) const { return member == name && (kind & kinds) != 0; }
  // Argument i as an integer (kVtInt, kVtI4, kVtBool); false when missing or of another type.
  bool IntArg(int32_t i, int32_t* out) const;
  const char* TextArg(int32_t i) const;  // null when not a text
  QrvDispatch* ObjectArg(int32_t i) const;
  bool BlobArg(int32_t i, const uint8_t** bytes, int32_t* count) const;
  // The 1-based index argument of a collection's Item as a 0-based position: S_OK, or a
  // failure naming the collection when it is missing or outside [1, count].
  HRESULT ItemIndex(size_t count, const char* collection, size_t* position);

  HRESULT ReturnText(const std::string& text);
  HRESULT ReturnInt(int32_t value);
  HRESULT ReturnBool(bool value);
  // Hands over one reference to object (null gives an empty result).
  HRESULT ReturnObject(QrvDispatch* object);
  // A failure with a description.
  HRESULT Fail(HRESULT hr, const std::string& description);
};

class HostObject : public QrvDispatch, public QrvEventSource {
 public:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  HRESULT QueryInterface(const QrvIid* iid, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  HRESULT Invoke(const char* member, int32_t kind, const QrvVariant* args, int32_t argCount,
                 QrvVariant* result, QrvExcepInfo* excep) override;
  HRESULT Advise(const QrvIid* events, QrvDispatch* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  // Calls every sink connected for events with the event's name and one object argument
  // (may be null). A sink's failure is ignored.
  void Fire(const QrvIid& events, const char* name, QrvDispatch* argument);
  size_t SinkCount(const QrvIid& events) const;

 protected:
  virtual ~HostObject();
  // The member's handler: kMemberNotFound for a member the object does not have.
  virtual HRESULT Member(HostCall& call) = 0;
  // Event sets the object raises (Advise refuses the others).
  virtual bool RaisesEvents(const QrvIid& events) const {
    (void)events;
    return false;
  }
  // Called after a connection was added or removed.
  virtual void SinksChanged() {}

 private:
  struct Connection {
    uint32_t cookie;
    QrvIid events;
    QrvDispatch* sink;
  };
  uint32_t m_refs = 1;
  uint32_t m_nextCookie = 1;
  std::vector<Connection> m_connections;
};



// The component ABI between the Outlook stand-in (src/host) and the add-in module it loads
// with dlopen. Only what is declared here crosses the boundary: interfaces made of pure
// virtual methods (no destructor in the table, no RTTI, no exceptions), 16-byte interface
// ids, HRESULT results, and plain integers, pointers and zero-terminated UTF-8 texts. The two
// sides may be built with different C++ runtimes, so no std:: type ever crosses.
//
// Rules of the road, as the platform's component model has them:
//  - Every interface starts with QueryInterface / AddRef / Release. An [out] object carries
//    one reference the receiver releases.
//  - Texts and blocks handed out ([out] texts, variant texts, error texts, property arrays)
//    are allocated with malloc by the giver and freed with free by the receiver (glibc's
//    allocator is the one allocator of the process): AbiAllocText / AbiFreeText.
//  - Object-model objects are automation objects: one Invoke per call, naming the member
//    ("ActiveExplorer", "Count", "Caption" ...) with the kind of call and the arguments as
//    variants. A failure returns a negative HRESULT and fills the exception record with the
//    source and description (either may be null).
//  - Events go to sink objects the add-in implements (QrvDispatch, the member naming the
//    event: "ItemAdd", "NewExplorer", "NewInspector", "Click"), connected with Advise and
//    disconnected with Unadvise on the QrvEventSource interface of the object raising them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/HResult.h"

// The calling convention of component methods and module entry points: the platform's
// (__stdcall) on 32-bit Windows, where these interfaces are the platform's own COM
// interfaces; the compiler's default elsewhere.
#if defined(_WIN32)
#define QRV_COMCALL __stdcall
#else
#define QRV_COMCALL
#endif

struct QrvIid {
  uint8_t bytes[16];
};
inline bool operator==(const QrvIid& a, const QrvIid& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Interface and event-set ids of this ABI; chosen once, never changed.
// On Windows the module meets the platform's COM: IUnknown and IClassFactory carry its ids
// {00000000-0000-0000-C000-000000000046} and {00000001-0000-0000-C000-000000000046}.
#if defined(_WIN32)
constexpr QrvIid kIidUnknown = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr QrvIid kIidClassFactory = {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
#else
constexpr QrvIid kIidUnknown = {{0x51, 0x72, 0x76, 0x00, 0x01, 0x00, 0x40, 0x00,
                                 0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidClassFactory = {{0x51, 0x72, 0x76, 0x00, 0x04, 0x00, 0x40, 0x00,
                                      0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
#endif
constexpr QrvIid kIidDispatch = {{0x51, 0x72, 0x76, 0x00, 0x02, 0x00, 0x40, 0x00,
                                  0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidEventSource = {{0x51, 0x72, 0x76, 0x00, 0x03, 0x00, 0x40, 0x00,
                                     0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidExtensibility = {{0x51, 0x72, 0x76, 0x00, 0x05, 0x00, 0x40, 0x00,
                                       0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidMapiMessage = {{0x51, 0x72, 0x76, 0x00, 0x06, 0x00, 0x40, 0x00,
                                     0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidItemsEvents = {{0x51, 0x72, 0x76, 0x00, 0x11, 0x00, 0x40, 0x00,
                                     0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidExplorersEvents = {{0x51, 0x72, 0x76, 0x00, 0x12, 0x00, 0x40, 0x00,
                                         0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidInspectorsEvents = {{0x51, 0x72, 0x76, 0x00, 0x13, 0x00, 0x40, 0x00,
                                          0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};
constexpr QrvIid kIidButtonEvents = {{0x51, 0x72, 0x76, 0x00, 0x14, 0x00, 0x40, 0x00,
                                      0x80, 0x00, 0x51, 0x52, 0x56, 0x41, 0x42, 0x49}};

// The add-in's class, type library and dual interface IOutlookAddin (registry form, braces
// included; resources/QrvOutlookHelper.idl describes the same ids).
constexpr const char kAddinClsidText[] = "{7A3C51E2-94D8-4B6F-A1C0-52E8D7F31B64}";
constexpr const char kAddinLibidText[] = "{C48E2F09-3B7A-4D15-9E62-A07B1D5C83F2}";
constexpr const char kOutlookAddinIidText[] = "{5D0B8E4A-2C71-4F93-B6A8-3E9F01C2D745}";

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to an id (the platform's byte order: the first
// three groups little-endian). False for any other text.
bool ParseIidText(const char* text, QrvIid* out);

// Variant types, with the platform's published numbers.
constexpr int32_t kVtEmpty = 0;
constexpr int32_t kVtI4 = 3;
constexpr int32_t kVtText = 8;      // text: malloc'd UTF-8 in a result, borrowed in an argument
constexpr int32_t kVtDispatch = 9;  // object: one reference in a result, borrowed in an argument
constexpr int32_t kVtBool = 11;
constexpr int32_t kVtUnknown = 13;  // like kVtDispatch, for an object that is not automation
constexpr int32_t kVtInt = 22;
constexpr int32_t kVtBlob = 0x2011;  // bytes (a face bitmap): borrowed, in arguments only

struct QrvUnknown;

struct QrvVariant {
  int32_t vt;
  int32_t intValue;       // kVtI4, kVtInt; kVtBool: 0 or 1; kVtBlob: the byte count
  char* text;             // kVtText
  QrvUnknown* object;     // kVtDispatch (a QrvDispatch), kVtUnknown
  const uint8_t* bytes;   // kVtBlob
};

struct QrvExcepInfo {
  char* source;       // malloc'd or null
  char* description;  // malloc'd or null
};

// Kinds of Invoke.
constexpr int32_t kInvokeMethod = 1;
constexpr int32_t kInvokeGet = 2;
constexpr int32_t kInvokePut = 4;

struct QrvUnknown {
  virtual HRESULT QRV_COMCALL QueryInterface(const QrvIid* iid, void** out) = 0;
  virtual uint32_t QRV_COMCALL AddRef() = 0;
  virtual uint32_t QRV_COMCALL Release() = 0;
};

struct QrvDispatch : QrvUnknown {
  // Calls member with argCount arguments (in declaration order). *result (optional) is
  // set to kVtEmpty before the call; *excep (optional) to nulls.
  virtual HRESULT QRV_COMCALL Invoke(const char* member, int32_t kind, const QrvVariant* args,
                         int32_t argCount, QrvVariant* result, QrvExcepInfo* excep) = 0;
};

struct QrvEventSource : QrvUnknown {
  // Connects sink (one reference kept) to the event set; *cookie identifies the connection.
  virtual HRESULT QRV_COMCALL Advise(const QrvIid* events, QrvDispatch* sink, uint32_t* cookie) = 0;
  // Drops the connection (and its reference). E_INVALIDARG for an unknown cookie.
  virtual HRESULT QRV_COMCALL Unadvise(uint32_t cookie) = 0;
};

struct QrvClassFactory : QrvUnknown {
  virtual HRESULT QRV_COMCALL CreateInstance(QrvUnknown* outer, const QrvIid* iid, void** out) = 0;
  virtual HRESULT QRV_COMCALL LockServer(int32_t lock) = 0;
};

// The add-in connection interface.
struct QrvExtensibility : QrvUnknown {
  virtual HRESULT QRV_COMCALL OnConnection(QrvDispatch* application, int32_t connectMode,
                               QrvDispatch* addInInstance, void* custom) = 0;
  virtual HRESULT QRV_COMCALL OnDisconnection(int32_t removeMode, void* custom) = 0;
  virtual HRESULT QRV_COMCALL OnAddInsUpdate(void* custom) = 0;
  virtual HRESULT QRV_COMCALL OnStartupComplete(void* custom) = 0;
  virtual HRESULT QRV_COMCALL OnBeginShutdown(void* custom) = 0;
};

// A property value of the message store (types and tags of platform/MessagePropertyStore.h).
// bytes: 8-bit text, UTF-16LE text or binary data, never zero-terminated.
struct QrvPropValue {
  uint32_t tag;
  int32_t longValue;  // PT_LONG, PT_SHORT, PT_BOOLEAN, PT_ERROR (the error code)
  int64_t i8Value;    // PT_I8, PT_SYSTIME, PT_CURRENCY
  double doubleValue;
  const uint8_t* bytes;  // inside the block that holds the value array
  int32_t byteCount;
};

// The message behind a mail item (its MAPIOBJECT), and its attachments.
//  - GetProps: *values is one malloc'd block (array then bytes) of count values, in order.
//  - OpenPropertyBytes: the whole content of a string or binary property, malloc'd.
//  - QueryTable: PR_MESSAGE_ATTACHMENTS or PR_MESSAGE_RECIPIENTS with the given columns;
//    *values holds rowCount * columnCount values, row by row, in one malloc'd block.
//  - OpenAttach: the attachment's properties as a QrvMapiProp (no tables).
struct QrvMapiProp : QrvUnknown {
  virtual HRESULT QRV_COMCALL GetProps(const uint32_t* tags, int32_t count, QrvPropValue** values) = 0;
  virtual HRESULT QRV_COMCALL OpenPropertyBytes(uint32_t tag, uint8_t** bytes, int32_t* count) = 0;
  virtual HRESULT QRV_COMCALL QueryTable(uint32_t tableTag, const uint32_t* columns, int32_t columnCount,
                             int32_t* rowCount, QrvPropValue** values) = 0;
  virtual HRESULT QRV_COMCALL OpenAttach(int32_t number, QrvMapiProp** attach) = 0;
  virtual HRESULT QRV_COMCALL RTFSync(uint32_t flags, int32_t* updated) = 0;
};

// Entry points of the module (C linkage).
using DllGetClassObjectFn = HRESULT(QRV_COMCALL*)(const QrvIid* clsid, const QrvIid* iid, void** out);
using DllCanUnloadNowFn = HRESULT(QRV_COMCALL*)();
using DllRegisterServerFn = HRESULT(QRV_COMCALL*)();
using DllUnregisterServerFn = HRESULT(QRV_COMCALL*)();
// The module's count of reports started so far, and the outcome of report n (0-based, in
// start order): 0 while in flight, the HTTP status when answered, -1 when nothing came back.
// Lets a front end tell its user what became of each report; the add-in never reads it.
using QrvReportCountFn = int64_t (*)();
using QrvReportStatusFn = int32_t (*)(int64_t index);

inline char* AbiAllocText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}
inline void AbiFreeText(char* text) { std::free(text); }

// Frees what a result variant owns and makes it empty.
inline void AbiClearVariant(QrvVariant* v) {
  if (v == nullptr) return;
  if (v->vt == kVtText) AbiFreeText(v->text);
  if ((v->vt == kVtDispatch || v->vt == kVtUnknown) && v->object != nullptr) v->object->Release();
  *v = QrvVariant{kVtEmpty, 0, nullptr, nullptr, nullptr};
}
inline QrvVariant AbiInt(int32_t value) { return QrvVariant{kVtInt, value, nullptr, nullptr, nullptr}; }
inline QrvVariant AbiI4(int32_t value) { return QrvVariant{kVtI4, value, nullptr, nullptr, nullptr}; }
inline QrvVariant AbiBool(bool value) { return QrvVariant{kVtBool, value ? 1 : 0, nullptr, nullptr, nullptr}; }
// A borrowed text argument (not freed by anybody).
inline QrvVariant AbiText(const char* text) {
  return QrvVariant{kVtText, 0, const_cast<char*>(text), nullptr, nullptr};
}
inline QrvVariant AbiObject(QrvDispatch* object) {
  return QrvVariant{kVtDispatch, 0, nullptr, object, nullptr};
}
inline QrvVariant AbiEmpty() { return QrvVariant{kVtEmpty, 0, nullptr, nullptr, nullptr}; }
inline QrvVariant AbiBlob(const uint8_t* bytes, int32_t count) {
  return QrvVariant{kVtBlob, count, nullptr, nullptr, bytes};
}

// The message property store: the small part of Extended MAPI that the message capture uses,
// with MAPI's published property tags, property types and result codes.
//
// An IMessage holds one mail item's properties. Streams, tables and attachments opened from
// it are owned by the caller (std::unique_ptr) and stay valid while the message lives.
// Asking for a string property in the other string type converts it as a mail store does:
// 8-bit text is read through the message's code page (PR_MESSAGE_CODEPAGE, else
// PR_INTERNET_CPID, else windows-1252) and Unicode text is written back into it.
//
// Implementations live with the Outlook stand-in: .msg files (host/MsgFileStore.h) and
// RFC 822 files (host/Rfc822Store.h); host/MessageFileOpen.h picks one from a file's first
// bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HResult.h"


// MAPI result codes (facility ITF).
constexpr HRESULT MAPI_E_CALL_FAILED = (HRESULT)0x80004005;
constexpr HRESULT MAPI_E_NO_SUPPORT = (HRESULT)0x80040102;
constexpr HRESULT MAPI_E_BAD_CHARWIDTH = (HRESULT)0x80040103;
constexpr HRESULT MAPI_E_NOT_FOUND = (HRESULT)0x8004010F;
constexpr HRESULT MAPI_E_CORRUPT_DATA = (HRESULT)0x8004011B;
constexpr HRESULT MAPI_E_INVALID_PARAMETER = (HRESULT)0x80070057;
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = (HRESULT)0x8007000E;
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = (HRESULT)0x80004002;
constexpr HRESULT MAPI_W_ERRORS_RETURNED = (HRESULT)0x00040380;

// Property types.
constexpr uint32_t PT_UNSPECIFIED = 0x0000;
constexpr uint32_t PT_NULL = 0x0001;
constexpr uint32_t PT_SHORT = 0x0002;
constexpr uint32_t PT_LONG = 0x0003;
constexpr uint32_t PT_FLOAT = 0x0004;
constexpr uint32_t PT_DOUBLE = 0x0005;
constexpr uint32_t PT_CURRENCY = 0x0006;
constexpr uint32_t PT_APPTIME = 0x0007;
constexpr uint32_t PT_ERROR = 0x000A;
constexpr uint32_t PT_BOOLEAN = 0x000B;
constexpr uint32_t PT_OBJECT = 0x000D;
constexpr uint32_t PT_I8 = 0x0014;
constexpr uint32_t PT_STRING8 = 0x001E;
constexpr uint32_t PT_UNICODE = 0x001F;
constexpr uint32_t PT_SYSTIME = 0x0040;
constexpr uint32_t PT_CLSID = 0x0048;
constexpr uint32_t PT_BINARY = 0x0102;
constexpr uint32_t MV_FLAG = 0x1000;

constexpr uint32_t PROP_TAG(uint32_t type, uint32_t id) { return (id << 16) | type; }
constexpr uint32_t PROP_TYPE(uint32_t tag) { return tag & 0xFFFF; }
constexpr uint32_t PROP_ID(uint32_t tag) { return tag >> 16; }
constexpr uint32_t CHANGE_PROP_TYPE(uint32_t tag, uint32_t type) { return (tag & 0xFFFF0000u) | type; }

// Property tags of the message.
constexpr uint32_t PR_MESSAGE_CLASS = 0x001A001E;
constexpr uint32_t PR_SUBJECT = 0x0037001E;
constexpr uint32_t PR_SUBJECT_W = 0x0037001F;
constexpr uint32_t PR_TRANSPORT_MESSAGE_HEADERS = 0x007D001E;
constexpr uint32_t PR_TRANSPORT_MESSAGE_HEADERS_W = 0x007D001F;
constexpr uint32_t PR_MESSAGE_FLAGS = 0x0E070003;
constexpr uint32_t PR_MESSAGE_SIZE = 0x0E080003;
constexpr uint32_t PR_MESSAGE_RECIPIENTS = 0x0E12000D;
constexpr uint32_t PR_MESSAGE_ATTACHMENTS = 0x0E13000D;
constexpr uint32_t PR_HASATTACH = 0x0E1B000B;
constexpr uint32_t PR_RTF_IN_SYNC = 0x0E1F000B;
constexpr uint32_t PR_BODY = 0x1000001E;
constexpr uint32_t PR_BODY_W = 0x1000001F;
constexpr uint32_t PR_RTF_SYNC_BODY_CRC = 0x10060003;
constexpr uint32_t PR_RTF_SYNC_BODY_COUNT = 0x10070003;
constexpr uint32_t PR_RTF_COMPRESSED = 0x10090102;
constexpr uint32_t PR_HTML = 0x10130102;
constexpr uint32_t PR_STORE_SUPPORT_MASK = 0x340D0003;
constexpr uint32_t PR_INTERNET_CPID = 0x3FDE0003;
constexpr uint32_t PR_MESSAGE_CODEPAGE = 0x3FFD0003;

// Property tags of attachments and recipients.
constexpr uint32_t PR_ATTACH_DATA_BIN = 0x37010102;
constexpr uint32_t PR_ATTACH_DATA_OBJ = 0x3701000D;
constexpr uint32_t PR_ATTACH_FILENAME = 0x3704001E;
constexpr uint32_t PR_ATTACH_METHOD = 0x37050003;
constexpr uint32_t PR_ATTACH_LONG_FILENAME = 0x3707001E;
constexpr uint32_t PR_ATTACH_LONG_FILENAME_W = 0x3707001F;
constexpr uint32_t PR_ATTACH_MIME_TAG = 0x370E001E;
constexpr uint32_t PR_ATTACH_MIME_TAG_W = 0x370E001F;
constexpr uint32_t PR_ATTACH_CONTENT_ID = 0x3712001E;
constexpr uint32_t PR_ATTACH_SIZE = 0x0E200003;
constexpr uint32_t PR_ATTACH_NUM = 0x0E210003;
constexpr uint32_t PR_RENDERING_POSITION = 0x370B0003;
constexpr uint32_t PR_DISPLAY_NAME = 0x3001001E;
constexpr uint32_t PR_EMAIL_ADDRESS = 0x3003001E;
constexpr uint32_t PR_RECIPIENT_TYPE = 0x0C150003;
constexpr uint32_t PR_ROWID = 0x30000003;

// Flags and values.
constexpr uint32_t STORE_RTF_OK = 0x00000800;
constexpr uint32_t STORE_UNICODE_OK = 0x00040000;
constexpr uint32_t RTF_SYNC_RTF_CHANGED = 0x00000001;
constexpr uint32_t RTF_SYNC_BODY_CHANGED = 0x00000002;
constexpr uint32_t MAPI_MODIFY = 0x00000001;
constexpr uint32_t MAPI_BEST_ACCESS = 0x00000010;
constexpr uint32_t TBL_BATCH = 0x00000002;
constexpr uint32_t STATFLAG_DEFAULT = 0;
constexpr uint32_t STATFLAG_NONAME = 1;
constexpr int32_t ATTACH_BY_VALUE = 1;
constexpr int32_t ATTACH_EMBEDDED_MSG = 5;
constexpr int32_t ATTACH_OLE = 6;

// One property value. The member that holds the value follows the tag's type:
// PT_SHORT/PT_LONG/PT_BOOLEAN/PT_ERROR -> l (error code for PT_ERROR); PT_I8/PT_SYSTIME/
// PT_CURRENCY -> li; PT_DOUBLE/PT_FLOAT/PT_APPTIME -> dbl; PT_STRING8 -> bytes (no
// terminator); PT_UNICODE -> wide (no terminator); PT_BINARY/PT_CLSID -> bytes.
struct SPropValue {
  uint32_t ulPropTag = PROP_TAG(PT_NULL, 0);
  int32_t l = 0;
  int64_t li = 0;
  double dbl = 0;
  std::string bytes;
  std::u16string wide;

  bool IsError() const { return PROP_TYPE(ulPropTag) == PT_ERROR; }
  static SPropValue Error(uint32_t tag, HRESULT code);
  static SPropValue Long(uint32_t tag, int32_t value);
  static SPropValue Bool(uint32_t tag, bool value);
  static SPropValue Binary(uint32_t tag, std::string data);
  static SPropValue String8(uint32_t tag, std::string text);
  static SPropValue Unicode(uint32_t tag, std::u16string text);
};

using SPropTagArray = std::vector<uint32_t>;
using SRow = std::vector<SPropValue>;
using SRowSet = std::vector<SRow>;

// What IStream::Stat reports.
struct STATSTG {
  uint64_t cbSize = 0;
};

// A readable (and, for streams opened with MAPI_MODIFY, writable) byte stream.
class IStream {
 public:
  virtual ~IStream() = default;
  // Reads up to cb bytes into pv; *pcbRead (optional) receives the count. S_OK also at the
  // end of the stream (with fewer bytes).
  virtual HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) = 0;
  virtual HRESULT Stat(STATSTG* statstg, uint32_t grfStatFlag) = 0;
};

// A table of rows (the attachment table of a message).
class IMAPITable {
 public:
  virtual ~IMAPITable() = default;
  virtual HRESULT SetColumns(const SPropTagArray& columns, uint32_t flags) = 0;
  // Every row with the columns set (a missing value is a PT_ERROR MAPI_E_NOT_FOUND value).
  virtual HRESULT QueryAllRows(SRowSet* rows) = 0;
};

// The operations shared by messages and attachments.
class IMAPIProp {
 public:
  virtual ~IMAPIProp() = default;
  // One value per tag, in order. S_OK when all were found, MAPI_W_ERRORS_RETURNED when some
  // came back as PT_ERROR values.
  virtual HRESULT GetProps(const SPropTagArray& tags, uint32_t flags,
                           std::vector<SPropValue>* values) = 0;
  // Opens a string or binary property as a stream. A string is streamed without its
  // terminator: 8-bit text as bytes, Unicode text as UTF-16LE.
  virtual HRESULT OpenPropertyStream(uint32_t tag, uint32_t interfaceOptions, uint32_t flags,
                                     std::unique_ptr<IStream>* stream) = 0;
  virtual HRESULT SaveChanges(uint32_t flags) = 0;
};

class IAttach : public IMAPIProp {};

class IMessage : public IMAPIProp {
 public:
  // Opens an object property as a table: PR_MESSAGE_ATTACHMENTS (columns PR_ATTACH_NUM
  // and the attachment properties) or PR_MESSAGE_RECIPIENTS.
  virtual HRESULT OpenPropertyTable(uint32_t tag, uint32_t interfaceOptions, uint32_t flags,
                                    std::unique_ptr<IMAPITable>* table) = 0;
  virtual HRESULT OpenAttach(int32_t attachmentNumber, uint32_t flags,
                             std::unique_ptr<IAttach>* attach) = 0;
  // Brings the RTF body in line with the plain body (RTF_SYNC_BODY_CHANGED) or the plain
  // body in line with the RTF (RTF_SYNC_RTF_CHANGED); *updated tells whether anything
  // changed.
  virtual HRESULT RTFSync(uint32_t flags, bool* updated) = 0;
};

// A read-only stream over bytes it owns.
std::unique_ptr<IStream> NewMemoryStream(std::string bytes);

// Reads one property: S_OK with the value, or the error the store gave for it.
HRESULT HrGetOneProp(IMAPIProp* object, uint32_t tag, SPropValue* value);

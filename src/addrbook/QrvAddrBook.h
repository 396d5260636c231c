// The exported XML address book (public header of libQrvOutlookHelper.so).
//
// QrvAddressBook is an abstract address book; QrvXMLAddrBook keeps its entries in memory in a
// hash table and stores them in emailaddr.xml (data subdirectory "addrbk"). An entry is an
// e-mail address or a domain, keyed lower-cased, with the flags w, d, l, e, a source code o,
// sent and received counters s and r and a time value t.
//
// Binary interface: the classes, their virtual slot order and argument types are fixed (other
// programs of the product call them through this header). This header needs nothing but
// itself; the library supplies every member.
//
// emailaddr.xml, ISO-8859-1, one element per line:
//   <?xml version="1.0" encoding="ISO-8859-1" ?>
//   <contents>
//   <addr e="1" w="1" d="0" l="0" o="0" s="0" r="0" t="0">escaped address</addr>
//   </contents>
// Entries appear in the table's iteration order. Reading takes one line at a time, each as
// a document of its own; a line that is not a complete well-formed element adds nothing.
//
// Threads: a book is not locked; callers sharing one serialise their calls. Between
// processes, writing replaces the file in one step (a crash leaves the old or the new file
// whole) and syncAddressBook follows changes by the file's modification time.
#pragma once

#include <cstddef>
#include <cstdint>

#define QRV_ADDRBOOK_API __attribute__((visibility("default")))

class QrvShimServices;
class QrvDirs;
class XmlAddrHash;

// Where an entry came from; the values are the callers' to define.
enum abAddrInfoSource : int32_t { abAddrInfoSourceNone = 0 };

// Merge modes of addAddress and load.
enum AddAddressFlag : int32_t {
  kAddNew = 0,        // a new entry takes the arguments; an existing one only adds counters
  kAddOverwrite = 1,  // flags always set from the arguments; counters added
  kAddRepair = 2,     // an existing entry gains w and e when the arguments have them
  kAddReplace = 3,    // like new, into the replacement table (load swaps it in)
};

// The information of one entry.
struct abAddrInfo {
  bool w = true;   // flag (meaning decided by the callers)
  bool d = false;  // the entry is a domain
  bool l = false;  // flag; always 0 while w is 0
  bool e = true;   // state flag (addressState)
  int32_t o = 0;   // source (abAddrInfoSource)
  int32_t s = 0;   // sent counter
  int32_t r = 0;   // received counter
  int32_t t = 0;   // time value given at creation
};

// An address (owned: allocated with the book's allocation function, released with free)
// and its information.
struct XmlAbEntry {
  char* address = nullptr;
  abAddrInfo info;
};

class QRV_ADDRBOOK_API QrvAddressBook {
 public:
  QrvAddressBook() = default;
  QrvAddressBook(const QrvAddressBook&) = default;
  QrvAddressBook& operator=(const QrvAddressBook&) = default;

  virtual ~QrvAddressBook();                                        // slot 0
  virtual bool writeAddrBook(const char* path) = 0;                 // slot 1
  virtual bool writeAddrBook() = 0;                                 // slot 2
  virtual abAddrInfo* getAddressInfo(const char* address) = 0;      // slot 3
  virtual void addNewAddress(const char* address, bool d, bool w, bool l, abAddrInfoSource o,
                             bool e, int32_t s, int32_t r, int32_t t) = 0;  // slot 4
  virtual void overwriteAddress(const char* address, bool d, bool w, bool l, abAddrInfoSource o,
                                bool e, int32_t s, int32_t r, int32_t t) = 0;  // slot 5
  virtual void removeAddress(const char* address) = 0;              // slot 6
  virtual void addressState(const char* address, bool e) = 0;       // slot 7
  virtual void updateSentCount(const char* address, int32_t n) = 0;      // slot 8
  virtual void updateReceivedCount(const char* address, int32_t n) = 0;  // slot 9
  virtual void resetStats(const char* address) = 0;                 // slot 10
  virtual void syncAddressBook() = 0;                               // slot 11

  // True when getAddressInfo finds the address.
  bool containsAddress(const char* address);
};

class QRV_ADDRBOOK_API QrvXMLAddrBook : public QrvAddressBook {
 public:
  using AllocFn = void* (*)(size_t);

  // alloc supplies the memory of addresses (it must be releasable with free); null: malloc.
  explicit QrvXMLAddrBook(AllocFn alloc = nullptr);
  // A copy of other's entries (an empty book for null); the copy is independent.
  explicit QrvXMLAddrBook(const QrvXMLAddrBook* other);
  QrvXMLAddrBook(const QrvXMLAddrBook& other);
  QrvXMLAddrBook& operator=(const QrvXMLAddrBook& other);

  ~QrvXMLAddrBook() override;                                       // slot 0
  // Writes the book to path atomically; true when the file is in place (dirty flag cleared).
  bool writeAddrBook(const char* path) override;                    // slot 1
  // Does nothing: false.
  bool writeAddrBook() override;                                    // slot 2
  // The entry of address in any case, or null. The pointer stays valid until the entry is
  // removed or the table is emptied, replaced (load in mode 3) or destroyed.
  abAddrInfo* getAddressInfo(const char* address) override;         // slot 3
  void addNewAddress(const char* address, bool d, bool w, bool l, abAddrInfoSource o, bool e,
                     int32_t s, int32_t r, int32_t t) override;     // slot 4, mode 0
  void overwriteAddress(const char* address, bool d, bool w, bool l, abAddrInfoSource o, bool e,
                        int32_t s, int32_t r, int32_t t) override;  // slot 5, mode 1
  // Removes the key exactly as passed (keys are lower case).
  void removeAddress(const char* address) override;                 // slot 6
  void addressState(const char* address, bool e) override;          // slot 7
  void updateSentCount(const char* address, int32_t n) override;    // slot 8
  void updateReceivedCount(const char* address, int32_t n) override;  // slot 9
  void resetStats(const char* address) override;                    // slot 10
  // Re-reads the shared file (through dirs) in mode 3 when its modification time changed.
  void syncAddressBook() override;                                  // slot 11

  virtual void destroy();                                           // slot 12: delete this
  virtual void eraseAddrList();                                     // slot 13
  // emailaddr.xml in "addrbk" as the host services or the layout name it; nothing when none.
  virtual void load(QrvShimServices* services, AddAddressFlag mode);  // slot 14
  // Reads path line by line in the merge mode; a missing file changes nothing.
  virtual void load(const char* path, AddAddressFlag mode);         // slot 15
  virtual void load(QrvDirs* dirs, AddAddressFlag mode);            // slot 16
  virtual void replaceAddress(const char* address, bool d, bool w, bool l, abAddrInfoSource o,
                              bool e, int32_t s, int32_t r, int32_t t);  // slot 17, mode 3

  // Parses text as one XML document, adding its addr elements in the merge mode; false when
  // the text is null or not well-formed (elements completed before the fault are kept).
  bool parse(const char* text, AddAddressFlag mode);
  // The entry's line as in the file, address not escaped, cut to min(size, 260) - 1 bytes.
  static void genXmlAddr(const XmlAbEntry* entry, char* buffer, uint32_t size);

  void addNewAddress(const XmlAbEntry* entry);
  void overwriteAddress(const XmlAbEntry* entry);
  void replaceAddress(const XmlAbEntry* entry);
  void loadAddress(const XmlAbEntry* entry);  // mode 2 (repair)

  bool isDirty() const { return m_dirty; }
  void markDirty(bool dirty) { m_dirty = dirty; }

  // The layout shared by every book (role 1, data directory created): made by the first
  // book, deleted with the last one.
  static QrvDirs* dirs;

 protected:
  void addAddress(AddAddressFlag mode, const char* address, bool d, bool w, bool l,
                  abAddrInfoSource o, bool e, int32_t s, int32_t r, int32_t t);
  abAddrInfo* getAddr(const char* address);
  void setAttributes(const char* name, const char* value);

  static void startElement(void* user, const char* name, const char** attributes);
  static void endElementNew(void* user, const char* name);
  static void endElementOverwrite(void* user, const char* name);
  static void endElementReplace(void* user, const char* name);
  static void endElementRepair(void* user, const char* name);
  static void text(void* user, const char* bytes, int length);
  static void writeXmlAddr(const char* key, void* value, void* user);

 private:
  void copyEntriesFrom(const QrvXMLAddrBook& other);
  void endElement(const char* name, AddAddressFlag mode);
  // parser: the reader of load's lines, reset and reused, or null for a new one.
  bool parseBytes(void* parser, const char* bytes, int32_t length, AddAddressFlag mode);
  void discardParsedEntry();
  static void retainDirs();
  static void releaseDirs();

  XmlAddrHash* m_addrHash = nullptr;     // the main table
  XmlAddrHash* m_replaceHash = nullptr;  // filled by mode 3, swapped in by load
  XmlAddrHash* m_swapHash = nullptr;     // spare pointer while swapping
  int64_t m_fileModTime = 0;             // of the file last loaded (nanoseconds since 1970)
  AllocFn m_alloc = nullptr;
  const QrvXMLAddrBook* m_owner = nullptr;  // this book, or the book it was copied from
  bool m_inElement = false;
  XmlAbEntry* m_parsedEntry = nullptr;   // the addr element being read
  char* m_parsedText = nullptr;          // its character data so far (malloc'd)
  size_t m_parsedTextLength = 0;
  bool m_dirty = false;
};

// XML loaders of the hash tables and of QrvStringMapVector, on top of the project's XML reader.
//
// Every input here is untrusted (data files, configuration, identity file). The reader bounds
// what the document can do: no external entities are loaded, and entity expansion attacks
// are refused. What a loader collects is bounded by the document itself.
// A loader first collects its entries and commits them only once the whole document parsed,
// so a malformed document leaves the table (or vector) as it was.
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/QrvHashTable.h"
#include "model/QrvString.h"
#include "model/QrvTrace.h"
#include "model/QrvVector.h"
#include "model/QrvXmlReader.h"

namespace {

constexpr size_t kReadBlockSize = 8192;  // files are fed to the parser in blocks of this size

// One parse of one document; subclasses receive the events with the element depth
// (1 is the document element).
class XmlLoad : private QrvXmlHandler {
 public:
  XmlLoad() = default;
  XmlLoad(const XmlLoad&) = delete;
  XmlLoad& operator=(const XmlLoad&) = delete;
  virtual ~XmlLoad() = default;

  bool ParseText(const char* text, int32_t length, bool printError);
  bool ParseFile(const char* path);

 protected:
  virtual void OnStart(const char* name, const char** attributes) = 0;
  virtual void OnEnd(const char* name) = 0;
  virtual void OnText(const char* text, int length) = 0;
  int m_depth = 0;

 private:
  void OnXmlStart(const char* name, const char** attributes) override {
    ++m_depth;
    OnStart(name, attributes);
  }
  void OnXmlEnd(const char* name) override {
    OnEnd(name);
    --m_depth;
  }
  void OnXmlText(const char* text, int32_t length) override { OnText(text, length); }
};

bool XmlLoad::ParseText(const char* text, int32_t length, bool printError) {
  if (text == nullptr || length < 0) return false;
  QrvXmlReader reader(this);
  if (!reader.Ok()) return false;
  if (reader.Feed(text, length, true)) return true;
  if (printError) {
    std::printf("Error: Line: %d  Char: %d -- %s\n", static_cast<int>(reader.ErrorLine()),
                static_cast<int>(reader.ErrorColumn()), reader.ErrorText());
    std::printf("data=%.*s\n", static_cast<int>(length), text);
  }
  return false;
}

bool XmlLoad::ParseFile(const char* path) {
  if (path == nullptr) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) {
    QrvVLog(kTraceWarning, "XML loader: cannot open %s", path);
    return false;
  }
  QrvXmlReader reader(this);
  if (!reader.Ok()) return false;
  char block[kReadBlockSize];
  for (;;) {
    size_t n = std::fread(block, 1, sizeof block, file.get());
    if (n == 0) break;
    if (!reader.Feed(block, static_cast<int32_t>(n), false)) break;
  }
  if (std::ferror(file.get())) return false;
  // The final empty block closes the document.
  if (!reader.Failed() && reader.Feed(block, 0, true)) return true;
  QrvVLog(kTraceWarning, "XML loader: %s line %d: %s", path,
          static_cast<int>(reader.ErrorLine()), reader.ErrorText());
  return false;
}

// Entries waiting for the end of a successful parse; a missing value stands for null.
using PendingEntries = std::vector<std::pair<std::string, std::optional<std::string>>>;

// element.attribute -> value for every attribute; prefix is "element" (or "" for ".attr").
void CollectAttributes(const std::string& prefix, const char** attributes, PendingEntries& out) {
  for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
    out.emplace_back(prefix + "." + attributes[i], std::string(attributes[i + 1]));
}

// Flat documents: every element below the document element gives element -> text and
// element.attribute -> value.
class FlatLoad : public XmlLoad {
 public:
  PendingEntries entries;

 protected:
  void OnStart(const char* name, const char** attributes) override {
    if (m_depth < 2) return;
    m_name = name;
    m_text.clear();
    CollectAttributes(m_name, attributes, entries);
  }
  void OnEnd(const char*) override {
    if (m_depth < 2) return;
    // The end tag of an element that held child elements finds no current name: the text
    // after its last child is stored under the empty name. Flat files never nest, so only
    // an odd file makes that entry, and no reader looks it up.
    entries.emplace_back(m_name, m_text);
    m_name.clear();
    m_text.clear();
  }
  void OnText(const char* text, int length) override { m_text.append(text, length); }

 private:
  std::string m_name;
  std::string m_text;
};

// <item><key>k</key><value>v</value></item>: k -> v once the value ends with a key known.
class ItemsLoad : public XmlLoad {
 public:
  PendingEntries entries;

 protected:
  void OnStart(const char* name, const char**) override {
    std::string_view n(name);
    m_target = nullptr;
    if (n == "item") {
      m_key.clear();
      m_value.clear();
    } else if (n == "key") {
      m_key.clear();
      m_target = &m_key;
    } else if (n == "value") {
      m_value.clear();
      m_target = &m_value;
    }
  }
  void OnEnd(const char* name) override {
    m_target = nullptr;
    if (std::string_view(name) == "value" && !m_key.empty()) entries.emplace_back(m_key, m_value);
  }
  void OnText(const char* text, int length) override {
    if (m_target != nullptr) m_target->append(text, length);
  }

 private:
  std::string m_key;
  std::string m_value;
  std::string* m_target = nullptr;
};

// Standard Base64; bytes outside the alphabet are skipped and '=' ends the data. An unpadded
// last group gives the whole bytes its characters hold ("QQ" gives "A"); a single
// left-over character gives nothing.
std::string DecodeBase64(const char* text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char* p = text; *p != 0 && *p != '='; ++p) {
    char c = *p;
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Word sets: each attribute value below the document element is Base64, exclusive-or
// scrambled with the key table; the clear text becomes a key with a null value.
class ScrambledLoad : public XmlLoad {
 public:
  std::vector<std::string> keys;

 protected:
  void OnStart(const char*, const char** attributes) override {
    if (m_depth < 2) return;
    const uint8_t* table = QrvXorKeyTable();
    for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
      std::string bytes = DecodeBase64(attributes[i + 1]);
      if (bytes.size() > static_cast<size_t>(kXorKeyTableSize)) bytes.resize(kXorKeyTableSize);
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(bytes[k] ^ table[k]);
      keys.push_back(std::move(bytes));
    }
  }
  void OnEnd(const char*) override {}
  void OnText(const char*, int) override {}
};

// Records: each element at the second level starts a map (its attributes as ".attr"),
// elements below it give element.attribute -> value and element -> text in that map.
class RecordsLoad : public XmlLoad {
 public:
  struct Record {
    std::string name;
    PendingEntries entries;
  };
  std::vector<Record> records;

 protected:
  void OnStart(const char* name, const char** attributes) override {
    if (m_depth < 2) return;
    if (m_depth == 2) {
      records.push_back(Record{name, {}});
      CollectAttributes("", attributes, records.back().entries);
    } else {
      m_name = name;
      CollectAttributes(m_name, attributes, records.back().entries);
    }
    m_text.clear();
  }
  void OnEnd(const char*) override {
    if (m_depth >= 3 && !m_name.empty()) records.back().entries.emplace_back(m_name, m_text);
    m_name.clear();
    m_text.clear();
  }
  void OnText(const char* text, int length) override {
    if (m_depth >= 2) m_text.append(text, length);
  }

 private:
  std::string m_name;
  std::string m_text;
};

}  // namespace

// ---- Hash tables ----

bool QrvSimpleHashTable::LoadFlatXml(const char* text, int32_t length) {
  FlatLoad load;
  if (!load.ParseText(text, length, false)) return false;
  for (const auto& [key, value] : load.entries) SetText(key.c_str(), value ? value->c_str() : nullptr);
  return true;
}

bool QrvSimpleHashTable::LoadFlatXmlFile(const char* path) {
  FlatLoad load;
  if (!load.ParseFile(path)) return false;
  for (const auto& [key, value] : load.entries) SetText(key.c_str(), value ? value->c_str() : nullptr);
  return true;
}

bool QrvSimpleHashTable::LoadXmlItems(const char* text, int32_t length) {
  ItemsLoad load;
  if (!load.ParseText(text, length, false)) return false;
  for (const auto& [key, value] : load.entries) SetText(key.c_str(), value ? value->c_str() : nullptr);
  return true;
}

bool QrvSimpleHashTable::LoadXmlItemsFile(const char* path) {
  ItemsLoad load;
  if (!load.ParseFile(path)) return false;
  for (const auto& [key, value] : load.entries) SetText(key.c_str(), value ? value->c_str() : nullptr);
  return true;
}

bool QrvStringMap::LoadXmlScrambledKeys(const char* text, int32_t length) {
  ScrambledLoad load;
  if (!load.ParseText(text, length, false)) return false;
  for (const std::string& key : load.keys) Set(key.c_str(), nullptr);  // stops at a zero byte
  return true;
}

bool QrvStringMap::LoadXmlScrambledKeysFile(const char* path) {
  ScrambledLoad load;
  if (!load.ParseFile(path)) return false;
  for (const std::string& key : load.keys) Set(key.c_str(), nullptr);
  return true;
}

// ---- QrvStringMapVector ----

namespace {

bool CommitRecords(const RecordsLoad& load, QrvStringMapVector& maps, QrvStringVector* names) {
  for (const auto& record : load.records) {
    auto* map = new (std::nothrow) QrvStringMap();
    if (map == nullptr) return false;
    for (const auto& [key, value] : record.entries) map->Set(key.c_str(), value ? value->c_str() : nullptr);
    if (!maps.Push(map)) {
      delete map;
      return false;
    }
    if (names != nullptr) names->PushCopy(record.name.c_str());
  }
  return true;
}

}  // namespace

bool QrvStringMapVector::LoadXml(const char* text, int32_t length, QrvStringVector* names) {
  RecordsLoad load;
  if (!load.ParseText(text, length, true)) return false;
  return CommitRecords(load, *this, names);
}

bool QrvStringMapVector::LoadXmlFile(const char* path, QrvStringVector* names) {
  RecordsLoad load;
  if (!load.ParseFile(path)) return false;
  return CommitRecords(load, *this, names);
}

// The charset maps: the fixed code-page table and an index over the generated alias table.
#include "model/QrvLocaleMaps.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "model/AsciiClass.h"
#include "model/QrvCharsetTables.h"

namespace {

constexpr size_t kMaxKeyBytes = 100;  // only this much of a name takes part in the hash key
constexpr const char* kDefaultCharset = "windows-1252";

// The preferred name of each code page the system writes.
const QrvCharsetRow kCodePageRows[] = {
    {"windows-874", "Thai", 874, 874},
    {"windows-31j", "Japanese", 932, 932},
    {"windows-936", "Chinese:simplified", 936, 936},
    {"ks_c_5601-1987", "Korean", 949, 949},
    {"cp950", "Chinese:traditional", 950, 950},
    {"utf-16", "Unicode:UTF16", 1200, 1200},
    {"windows-1250", "Slavic:EasternEurope", 1250, 1250},
    {"windows-1251", "Slavic:Cyrillic", 1251, 1251},
    {"windows-1252", "WesternEuropean", 1252, 1252},
    {"windows-1253", "Greek", 1253, 1253},
    {"windows-1254", "Turkish", 1254, 1254},
    {"windows-1255", "Hebrew", 1255, 1255},
    {"windows-1256", "Arabic", 1256, 1256},
    {"windows-1257", "Baltic:Lithuanian", 1257, 1257},
    {"windows-1258", "Vietnamese", 1258, 1258},
    {"us-ascii", "English:USA", 20127, 1252},
    {"koi8-r", "Slavic:Cyrillic", 20866, 1251},
    {"iso-8859-1", "WesternEuropean", 28591, 28591},
    {"utf-7", "Unicode:UTF7", 65000, 1200},
    {"utf-8", "Unicode:UTF8", 65001, 1200},
};
constexpr int32_t kCodePageRowCount = static_cast<int32_t>(sizeof kCodePageRows / sizeof kCodePageRows[0]);

std::string LowerKey(const char* name) {
  std::string key;
  for (const char* p = name; *p != '\0' && key.size() < kMaxKeyBytes; ++p) {
    char c = *p;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    x = ascii::ToLower(x);
    y = ascii::ToLower(y);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace

struct QrvLocaleMaps::Index {
  // Rows under the lower-cased first 100 bytes of their names, in table order; the full
  // names are compared on lookup.
  std::unordered_multimap<std::string, const QrvCharsetRow*> byName;
  std::unordered_map<int, const QrvCharsetRow*> byCodePage;
};

QrvLocaleMaps::QrvLocaleMaps() : m_index(new Index) {
  m_index->byName.reserve(static_cast<size_t>(kQrvCharsetAliasCount));  // no rehashing
  for (int32_t i = 0; i < kQrvCharsetAliasCount; ++i) {
    const QrvCharsetRow* row = &kQrvCharsetAliases[i];
    m_index->byName.emplace(LowerKey(row->name), row);
  }
  for (const QrvCharsetRow& row : kCodePageRows) m_index->byCodePage.emplace(row.codePage, &row);
}

QrvLocaleMaps::~QrvLocaleMaps() { delete m_index; }

// A function-local static is built once even when threads race to the first call, so
// both lookups may come first (the name-to-code-page lookup need not run beforehand).
QrvLocaleMaps& QrvLocaleMaps::Instance() {
  static QrvLocaleMaps instance;
  return instance;
}

const QrvCharsetRow* QrvLocaleMaps::FindAlias(const char* name) const {
  if (name == nullptr) return nullptr;
  auto [first, last] = m_index->byName.equal_range(LowerKey(name));
  const QrvCharsetRow* found = nullptr;
  for (auto it = first; it != last; ++it) {
    const QrvCharsetRow* row = it->second;
    if (SameNoCase(row->name, name) && (found == nullptr || row < found)) found = row;
  }
  return found;
}

const QrvCharsetRow* QrvLocaleMaps::FindCodePage(int codePage) const {
  auto it = m_index->byCodePage.find(codePage);
  return it == m_index->byCodePage.end() ? nullptr : it->second;
}

int QrvLocaleMaps::charsetToCodePage(const char* name) const {
  const QrvCharsetRow* row = FindAlias(name);
  if (row == nullptr) return 0;
  return row->codePage != 0 ? row->codePage : row->family;
}

const char* QrvLocaleMaps::codePageToCharset(int codePage) const {
  const QrvCharsetRow* row = FindCodePage(codePage);
  return row != nullptr ? row->name : kDefaultCharset;
}

const QrvCharsetRow* QrvLocaleMaps::CodePageRows(int32_t* count) {
  if (count != nullptr) *count = kCodePageRowCount;
  return kCodePageRows;
}

const QrvCharsetRow* QrvLocaleMaps::AliasRows(int32_t* count) {
  if (count != nullptr) *count = kQrvCharsetAliasCount;
  return kQrvCharsetAliases;
}

int charsetToCodePage(const char* name) { return QrvLocaleMaps::Instance().charsetToCodePage(name); }

const char* codePageToCharset(int codePage) {
  return QrvLocaleMaps::Instance().codePageToCharset(codePage);
}

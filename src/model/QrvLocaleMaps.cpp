// The charset maps: the fixed code-page table and an index over the generated alias table.
#include "model/QrvLocaleMaps.h"

#include <cstring>
#include <vector>

#include "model/AsciiClass.h"
#include "model/QrvCharsetTables.h"

namespace {

constexpr size_t kMaxKeyBytes = 100;  // only this much of a name takes part in the hash key
constexpr uint32_t kNoRow = 0xFFFFFFFFu;  // an empty slot of the name index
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

// FNV-1a over the first kMaxKeyBytes bytes of a name with bit 0x20 set in each, which
// folds ASCII case (names equal ignoring case hash alike; other collisions are resolved by
// the comparison).
uint32_t HashKey(const char* name) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < kMaxKeyBytes && name[i] != '\0'; ++i) {
    h ^= static_cast<unsigned char>(name[i]) | 0x20u;
    h *= 16777619u;
  }
  return h;
}

// The slot count for n rows: a power of two at least twice n, so probe runs stay short.
size_t SlotCountFor(int32_t n) {
  size_t slots = 16;
  while (slots < 2 * static_cast<size_t>(n)) slots *= 2;
  return slots;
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
  // Open addressing with linear probing over the alias rows, inserted in table order: the
  // rows of one name lie along its probe run in table order, so the first match found is
  // the first row of that name. Each slot holds a row number or kNoRow; the full names are
  // compared on lookup. One block, filled once without hashing strings into nodes.
  std::vector<uint32_t> slots;
  size_t mask = 0;
};

QrvLocaleMaps::QrvLocaleMaps() : m_index(new Index) {
  m_index->slots.assign(SlotCountFor(kQrvCharsetAliasCount), kNoRow);
  m_index->mask = m_index->slots.size() - 1;
  for (int32_t i = 0; i < kQrvCharsetAliasCount; ++i) {
    size_t slot = HashKey(kQrvCharsetAliases[i].name) & m_index->mask;
    while (m_index->slots[slot] != kNoRow) slot = (slot + 1) & m_index->mask;
    m_index->slots[slot] = static_cast<uint32_t>(i);
  }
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
  for (size_t slot = HashKey(name) & m_index->mask; m_index->slots[slot] != kNoRow;
       slot = (slot + 1) & m_index->mask) {
    const QrvCharsetRow* row = &kQrvCharsetAliases[m_index->slots[slot]];
    if (SameNoCase(row->name, name)) return row;
  }
  return nullptr;
}

const QrvCharsetRow* QrvLocaleMaps::FindCodePage(int codePage) const {
  for (const QrvCharsetRow& row : kCodePageRows)
    if (row.codePage == codePage) return &row;
  return nullptr;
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

// The code pages that have a converter (the iconv column of the generated alias table) and
// the tables of the single-byte ones, each built once by the platform's BuildSingleByteTable.
#include "model/QrvCodePage.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "model/QrvCharsetTables.h"
#include "model/SingleByteCodePages.h"

namespace QrvCodePage {

const char* IconvName(int codePage) {
  const QrvCodePageIconv* first = kQrvCodePageIconv;
  const QrvCodePageIconv* last = kQrvCodePageIconv + kQrvCodePageIconvCount;
  const QrvCodePageIconv* it = std::lower_bound(
      first, last, codePage, [](const QrvCodePageIconv& e, int cp) { return e.codePage < cp; });
  return it != last && it->codePage == codePage ? it->iconvName : nullptr;
}

const uint16_t* SingleByteTable(int codePage) {
  static std::array<uint16_t, 256> tables[kSingleByteCount];
  static bool available[kSingleByteCount];
  static std::once_flag built[kSingleByteCount];
  const int index = SingleByteIndex(codePage);
  if (index < 0) return nullptr;
  std::call_once(built[index], [index, codePage] {
    available[index] = BuildSingleByteTable(codePage, &tables[index]);
  });
  return available[index] ? tables[index].data() : nullptr;
}

}  // namespace QrvCodePage

// The code pages that have a converter: the iconv column of the generated alias table.
#include "model/QrvCodePage.h"

#include <algorithm>

#include "model/QrvCharsetTables.h"

namespace QrvCodePage {

const char* IconvName(int codePage) {
  const QrvCodePageIconv* first = kQrvCodePageIconv;
  const QrvCodePageIconv* last = kQrvCodePageIconv + kQrvCodePageIconvCount;
  const QrvCodePageIconv* it = std::lower_bound(
      first, last, codePage, [](const QrvCodePageIconv& e, int cp) { return e.codePage < cp; });
  return it != last && it->codePage == codePage ? it->iconvName : nullptr;
}

}  // namespace QrvCodePage

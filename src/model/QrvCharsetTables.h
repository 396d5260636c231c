// The generated charset tables (QrvCharsetAliasTable.cpp, written by
// tools/charsets/gen_aliases.py): the alias rows and the iconv name of each code page.
#pragma once

#include <cstdint>

#include "model/QrvLocaleMaps.h"

struct QrvCodePageIconv {
  int codePage;
  const char* iconvName;
};

extern const QrvCharsetRow kQrvCharsetAliases[];
extern const int32_t kQrvCharsetAliasCount;
extern const QrvCodePageIconv kQrvCodePageIconv[];  // ascending code pages
extern const int32_t kQrvCodePageIconvCount;

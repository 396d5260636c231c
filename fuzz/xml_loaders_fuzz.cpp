// Feeds arbitrary bytes to every XML loader of the hash tables and of QrvStringMapVector,
// then writes the loaded tables back as XML. The loaders must never crash or read outside
// the input, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "model/QrvWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  auto length = static_cast<int32_t>(size);

  QrvStringMap flat;
  flat.LoadFlatXml(text, length);
  QrvStringWriter out;
  flat.WriteXml(out, "flat", 2);

  QrvStringMap items;
  items.LoadXmlItems(text, length);

  QrvStringMap words;
  words.LoadXmlScrambledKeys(text, length);

  // LoadXml prints the parser's error for bad input; keep the replay output quiet.
  std::FILE* saved = stdout;
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) stdout = sink;
  QrvStringMapVector records;
  QrvStringVector names;
  records.LoadXml(text, length, &names);
  if (sink != nullptr) {
    stdout = saved;
    std::fclose(sink);
  }
  for (int32_t i = 0; i < records.Count(); ++i) records.At(i)->WriteXml(out, "rec", 0);
  return 0;
}

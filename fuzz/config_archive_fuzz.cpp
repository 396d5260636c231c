// The configuration archive reader over arbitrary answers, with every file's check and the
// attributes the update reads.
#include <cstdint>

#include "net/ConfigArchive.h"
#include "net/ConfigUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(kMaxArchiveAnswer)) return 0;  // the update refuses these
  ConfigArchive archive;
  bool sound = ParseArchive(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), archive);
  if (sound) {
    IsNewerVersion(archive.Attribute("swVersion"));
    IsSafeDownloadAddress(archive.Attribute("swVersionUrl"));
  }
  for (const ArchiveFile& file : archive.files) ArchiveFilePasses(file);
  return 0;
}

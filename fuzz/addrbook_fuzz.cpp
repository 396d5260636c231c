// Feeds arbitrary bytes to the address book as the contents of emailaddr.xml, in every merge
// mode, then checks the round trip: the book written out and read back into a new book
// writes the same entries (flags, source and time; the counters are excluded, because
// merged counters of 1,000 or more read back as 0 by design). The loader must never crash or
// read outside its buffers, whatever the bytes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "addrbook/QrvAddrBook.h"
#include "platform/Registry.h"

namespace {

// A private world, made once: the books' shared layout must not touch the machine's
// directories, and the input goes through a real file.
struct World {
  std::string dir;
  World() {
    char pattern[] = "/tmp/qrv-addrbook-fuzz-XXXXXX";
    dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    setenv("QRV_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    RegistryStore& registry = PlatformRegistry();
    registry.CreateKey(RegistryRoot::kLocalMachine, "Software\\Velquist");
    registry.WriteValue(RegistryRoot::kLocalMachine, "Software\\Velquist", "installpath",
                        RegistryValue::String(dir + "/shared"));
  }
  ~World() { std::filesystem::remove_all(dir); }
  std::string Path(const char* name) const { return dir + "/" + name; }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The written lines without their counters, sorted (the iteration order of two books that
// were filled in different orders may differ).
std::vector<std::string> EntriesWithoutCounters(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t s = line.find(" s=\"");
    size_t t = line.find(" t=\"");
    if (s != std::string::npos && t != std::string::npos && s < t) line.erase(s, t - s);
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size > (1u << 16)) return 0;
  const std::string input = world.Path("input.xml");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const AddAddressFlag modes[] = {kAddNew, kAddOverwrite, kAddRepair, kAddReplace};
  for (AddAddressFlag mode : modes) {
    QrvXMLAddrBook book;
    book.addNewAddress("kept@example.com", false, true, false, abAddrInfoSourceNone, true, 0, 0, 0);
    book.load(input.c_str(), mode);
    book.parse(std::string(reinterpret_cast<const char*>(data), size).c_str(), mode);
    char line[300];
    if (abAddrInfo* info = book.getAddressInfo("kept@example.com")) {
      XmlAbEntry entry;
      char address[] = "kept@example.com";
      entry.address = address;
      entry.info = *info;
      QrvXMLAddrBook::genXmlAddr(&entry, line, sizeof line);
    }

    const std::string first = world.Path("first.xml"), second = world.Path("second.xml");
    if (!book.writeAddrBook(first.c_str())) abort();
    QrvXMLAddrBook back;
    back.load(first.c_str(), kAddNew);
    if (!back.writeAddrBook(second.c_str())) abort();
    if (EntriesWithoutCounters(Slurp(first)) != EntriesWithoutCounters(Slurp(second))) abort();
  }
  return 0;
}

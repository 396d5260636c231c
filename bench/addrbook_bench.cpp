// The address book: loading emailaddr.xml (one expat document per line), writing it
// (temporary file, fsync, move), and lookups, for books of some thousand entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "addrbook/QrvAddrBook.h"
#include "platform/Registry.h"

namespace {

// A private registry naming a private shared directory: the books' layout must not create
// the machine's directories.
struct World {
  // The private directory. It holds the mkdtemp path, or "/tmp" when mkdtemp fails.
  std::string dir;
  World() {
    // mkdtemp replaces the trailing XXXXXX in place, so this must be a writable array and not a
    // string literal. On success the array holds the created path.
    char pattern[] = "/tmp/qrv-addrbook-bench-XXXXXX";
    dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    // Both variables are set before the first registry call below. The overwrite flag 1 replaces
    // any value already in the environment.
    setenv("QRV_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    PlatformRegistry().CreateKey(RegistryRoot::kLocalMachine, "Software\\Velquist");
    PlatformRegistry().WriteValue(RegistryRoot::kLocalMachine, "Software\\Velquist",
                                  "installpath", RegistryValue::String(dir + "/shared"));
  }
  ~World() { std::filesystem::remove_all(dir); }
};

// The function-local static is built on the first call and destroyed at program exit. Every
// benchmark calls this before touching a book, so the environment is ready, and the directory is
// removed only after all benchmarks have run.
World& TheWorld() {
  static World world;
  return world;
}

void Fill(QrvXMLAddrBook& book, int64_t n) {
  char address[64];
  for (int64_t i = 0; i < n; ++i) {
    snprintf(address, sizeof address, "user%06lld@example%lld.com", static_cast<long long>(i),
             static_cast<long long>(i % 97));
    book.addNewAddress(address, false, true, false, abAddrInfoSourceNone, true, 1, 2, 0);
  }
}

void BM_AddrBookLoad(benchmark::State& state) {
  const std::string path = TheWorld().dir + "/load.xml";
  {
    // The book is built and written in an inner scope so that only loading is timed inside the
    // loop.
    QrvXMLAddrBook book;
    Fill(book, state.range(0));
    book.writeAddrBook(path.c_str());
  }
  for (auto _ : state) {
    QrvXMLAddrBook book;
    book.load(path.c_str(), kAddNew);
    // Looking up the first address Fill added keeps the loaded book observable to the optimizer.
    benchmark::DoNotOptimize(book.getAddressInfo("user000000@example0.com"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddrBookLoad)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddrBookWrite(benchmark::State& state) {
  const std::string path = TheWorld().dir + "/write.xml";
  QrvXMLAddrBook book;
  Fill(book, state.range(0));
  // Every iteration rewrites the same file from the same book.
  for (auto _ : state) benchmark::DoNotOptimize(book.writeAddrBook(path.c_str()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddrBookWrite)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddrBookLookup(benchmark::State& state) {
  // This call only sets up the environment; no path is needed here.
  TheWorld();
  QrvXMLAddrBook book;
  Fill(book, 5000);
  int64_t i = 0;
  char address[64];
  for (auto _ : state) {
    snprintf(address, sizeof address, "USER%06lld@EXAMPLE%lld.COM",
             static_cast<long long>(i % 5000), static_cast<long long>(i % 5000 % 97));
    benchmark::DoNotOptimize(book.getAddressInfo(address));
    ++i;
  }
}
BENCHMARK(BM_AddrBookLookup);

}  // namespace

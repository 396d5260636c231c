#include "analyzers/DomainNames.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(IsPublicSuffix, ListsAndCombinations) {
  for (const char* s : {"com", "co.uk", "fj", "co.fj", "gob.fj", "org.zw", "mil.bd", "net.bd",
                        "net.bm", "org.bm", "isa.us", "kids.us", "0.bg", "europa.eu", "museum"})
    EXPECT_TRUE(IsPublicSuffix(s)) << s;
  for (const char* s : {"example.com", "CO.UK", "Com", "", "uk.co", "www.ro.x", "co.uk.",
                        "ac.de", "xyz", "co.fj.x", ".fj", "co.", "xx.fj", "com.zz"})
    EXPECT_FALSE(IsPublicSuffix(s)) << s;
  EXPECT_FALSE(IsPublicSuffix(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(IsPublicSuffix(QrvString("co.jp")));
  EXPECT_FALSE(IsPublicSuffix(QrvString("co\0.jp", 6)));
}

TEST(IsPublicSuffix, FirstUseFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> hits(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &hits] { hits[t] = IsPublicSuffix("com.fj") ? 1 : 0; });
  for (auto& th : threads) th.join();
  EXPECT_EQ(hits, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace

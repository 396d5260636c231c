#include "analyzers/DomainNames.h"

#include <gtest/gtest.h>

#include <string>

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

// The combined part of the set: each of the 13 second-level labels over the first and the
// last country label (the ends of the sorted search), never over an unknown top label, and
// never a third label in front of a combination.
TEST(IsPublicSuffix, SecondLevelLabelsUnderEveryCountryLabel) {
  for (const char* second : {"ac", "biz", "co", "com", "edu", "gob", "gov", "info", "mil",
                             "name", "net", "nom", "org"}) {
    const std::string label(second);
    EXPECT_TRUE(IsPublicSuffix((label + ".bh").c_str())) << second;
    EXPECT_TRUE(IsPublicSuffix((label + ".zw").c_str())) << second;
    EXPECT_FALSE(IsPublicSuffix((label + ".zz").c_str())) << second;
    EXPECT_FALSE(IsPublicSuffix(("x." + label + ".fj").c_str())) << second;
  }
  for (const char* text : {"web.fj", "fj.com", "co..fj", "co.fj.", "co. fj"})
    EXPECT_FALSE(IsPublicSuffix(text)) << text;
}

}  // namespace

// The template expressions compile and match alike in both builds (PCRE2, or the C++
// library's ECMAScript expressions on Windows).
#include "analyzers/Pcre2Regex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The captures of the first match joined as "[a][b]", "" for no capture group, or
// "no match".
std::string Captures(const char* pattern, const std::string& subject) {
  Pcre2Regex expr{QrvString(pattern)};
  // An expression that fails to compile fails the test with its error text, but the search is
  // still tried.
  EXPECT_TRUE(expr.IsValid()) << pattern << ": " << expr.Error();
  std::vector<QrvString> captures;
  // The subject is passed with its explicit size rather than relying on a terminator.
  if (!expr.Search(QrvString(subject.c_str(), static_cast<int32_t>(subject.size())), captures))
    return "no match";
  std::string out;
  // A group that took no part yields an empty capture, so "(x)?(x)" on "x" gives "[][x]".
  for (const QrvString& c : captures) out += std::string("[") + c.CStr() + "]";
  return out;
}

// Every expression of the shipped template source compiles.
TEST(Pcre2Regex, ShippedExpressionsCompile) {
  // Each data line holds a domain, a host expression and a path expression separated by tabs; only
  // the second and third fields are compiled.
  std::ifstream in(std::string(QRV_DATA_DIR) + "/collab/extended_urls.src");
  ASSERT_TRUE(in.good());
  std::string line;
  int expressions = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string domain, fqdn, path;
    std::getline(fields, domain, '\t');
    std::getline(fields, fqdn, '\t');
    std::getline(fields, path, '\t');
    for (const std::string& e : {fqdn, path}) {
      Pcre2Regex expr{QrvString(e.c_str())};
      EXPECT_TRUE(expr.IsValid()) << e << ": " << expr.Error();
      ++expressions;
    }
  }
  // Two expressions per data line, so at least eight lines must be present.
  EXPECT_GE(expressions, 16);
}

TEST(Pcre2Regex, TemplateExpressionsMatchAlike) {
  // The cases pin down what both builds must share: the search is unanchored and case-sensitive,
  // and alternation takes the leftmost choice, so "(a|ab)(c|bcd)(d*)" on "abcd" gives
  // "[a][bcd][]".
  struct { const char* pattern; std::string subject; const char* captures; } cases[] = {
      {"(.*\\.)?(google\\.com)", "www.mail.google.com", "[www.mail.][google.com]"},
      {"(.*\\.)?(google\\.com)", "google.com", "[][google.com]"},
      {"(.*\\.)?(google\\.com)", "google.co", "no match"},
      {"(.*\\.)?(yahoo\\.com)", "rds.yahoo.com.evil.net", "[rds.][yahoo.com]"},
      {"(.*)", "a/b/c?d", "[a/b/c?d]"},
      {"(.*)", "", "[]"},
      {"(search)", "xsearchy", "[search]"},
      {"(search)", "SEARCH", "no match"},
      {"(t\\.co)", "tXco", "no match"},
      {"([a-z]+)/([0-9]+)?", "XYZ abc/ q", "[abc][]"},
      {"([a-z]+)/([0-9]+)?", "abc/123", "[abc][123]"},
      {"(a|ab)(c|bcd)(d*)", "abcd", "[a][bcd][]"},
      {"nogroup", "a nogroup b", ""},
      {"(x)?(x)", "x", "[][x]"},
      {"^(ad\\.doubleclick\\.net)$", "ad.doubleclick.net", "[ad.doubleclick.net]"},
      {"^(ad\\.doubleclick\\.net)$", "ad.doubleclick.net.x", "no match"},
      {"([^/]+)/(.*?)(/|$)", "one/two/three", "[one][two][/]"},
      {"(\\d+)-(\\w+)", "id 42-abc_9!", "[42][abc_9]"},
      {"([[:alpha:]]+)", "12ab3", "[ab]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Captures(c.pattern, c.subject), c.captures) << c.pattern;
}

// A long hostile subject neither exhausts the stack nor takes long: the search answers.
TEST(Pcre2Regex, LongSubjects) {
  const std::string path(200000, 'a');
  // The whole 200000-character subject is captured, so the result is its length plus the two
  // bracket characters.
  EXPECT_EQ(Captures("(.*)", path).size(), path.size() + 2);
  // The greedy first group takes the run of 'a's, so the output starts with "[aa".
  EXPECT_EQ(Captures("(.*\\.)?(google\\.com)", path + ".google.com").substr(0, 3), "[aa");
  Pcre2Regex invalid{QrvString("(bad")};
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_FALSE(invalid.Error().empty());
  std::vector<QrvString> captures;
  // Search on an expression that failed to compile returns false.
  EXPECT_FALSE(invalid.Search(QrvString("bad"), captures));
}

}  // namespace

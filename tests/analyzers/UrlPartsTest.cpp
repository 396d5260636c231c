/*
 * Checks the URL helpers. SplitUrl breaks a text into scheme, host, labels, port, path, query and
 * fragment. ParseQueryString turns a query into a map. GetDomainParts and NormalizeHost reduce a
 * host to its registered domain and suffix. ExtractRegisteredDomain applies this to whole URLs,
 * and GetEmailDomain finds an address's domain. Case tables pin down stray scheme bytes,
 * terminators out of order, numeric hosts and label limits.
 */
#include "analyzers/UrlParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const UrlParts& parts) {
  std::vector<std::string> out;
  // labels is held through a pointer and read with Count and At.
  for (int32_t i = 0; i < parts.labels->Count(); ++i) out.emplace_back(parts.labels->At(i)->CStr());
  return out;
}

TEST(SplitUrl, AllParts) {
  auto parts = SplitUrl(QrvString("example.com:8080/a/b?x=1&y=2#top"));
  ASSERT_NE(nullptr, parts);
  // Without a scheme separator the scheme is empty; the path is stored without its leading slash,
  // while the port and fragment keep their ':' and '#'.
  EXPECT_STREQ("", parts->scheme.CStr());
  EXPECT_STREQ("example.com", parts->host.CStr());
  EXPECT_EQ((std::vector<std::string>{"example", "com"}), Labels(*parts));
  EXPECT_STREQ(":8080", parts->portText.CStr());
  EXPECT_STREQ("a/b", parts->path.CStr());
  EXPECT_STREQ("x=1&y=2", parts->query.CStr());
  EXPECT_STREQ("1", parts->queryMap->Get("x"));
  EXPECT_STREQ("2", parts->queryMap->Get("y"));
  EXPECT_EQ(2, parts->queryMap->Count());
  EXPECT_STREQ("#top", parts->fragment.CStr());
  // SplitUrl alone leaves domain null here.
  EXPECT_EQ(nullptr, parts->domain);
}

TEST(SplitUrl, SchemesAndUserParts) {
  const struct {
    const char* url;
    const char* scheme;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://www.example.com/x", "http", "www.example.com", "x"},
      {"xhttp://www.example.com/x", "http", "www.example.com", "x"},  // stray first byte
      {"https:/example.com", "https", "example.com", ""},
      {"mailto:/x.org", "mailto", "x.org", ""},
      {"longscheme://x.org/p", "", "longscheme", "/x.org/p"},  // a separator past index 6
      {"user@example.com", "", "example.com", ""},
      {"user@example.com/x", "", "user@example.com", "x"},
      {"u@h.com/p?q#f", "", "h.com", "p"},
      {"@example.com", "", "@example.com", ""},
      {"example.com", "", "example.com", ""},
      {"h.com/p:1?q=a:b", "", "h.com", "p:1"},
      {"?x", "", "", ""},
  };
  for (const auto& c : cases) {
    auto parts = SplitUrl(QrvString(c.url));
    ASSERT_NE(nullptr, parts) << c.url;
    EXPECT_STREQ(c.scheme, parts->scheme.CStr()) << c.url;
    EXPECT_STREQ(c.host, parts->host.CStr()) << c.url;
    EXPECT_STREQ(c.path, parts->path.CStr()) << c.url;
  }
}

TEST(SplitUrl, TerminatorsOutOfOrderGiveNull) {
  // Each text has a '/' after '?', a '?' or '/' after '#', a leading '/', or is a lone ':', and
  // SplitUrl returns null for each.
  for (const char* url : {"example.com?x=/y", "example.com#a?b", "/example.com", ":",
                          "example.com#a/b"}) {
    EXPECT_EQ(nullptr, SplitUrl(QrvString(url))) << url;
  }
}

TEST(ParseQueryString, PiecesAndRepeats) {
  // The leading '?' is skipped and a repeated key keeps its last value, so "a" is "2". A key
  // without '=' maps to "", and only the first '=' splits, so "c" gets "=d". The empty piece
  // between "&&" adds nothing, leaving 4 keys.
  auto map = ParseQueryString(QrvString("?a=1&b&c==d&&a=2&e="));
  EXPECT_STREQ("2", map->Get("a"));
  EXPECT_STREQ("", map->Get("b"));
  EXPECT_STREQ("=d", map->Get("c"));
  EXPECT_STREQ("", map->Get("e"));
  EXPECT_EQ(4, map->Count());
  EXPECT_EQ(0, ParseQueryString(QrvString(""))->Count());
}

TEST(ExtractRegisteredDomain, NamesAndNumericHosts) {
  // rest is the text after the host, or "/" when nothing follows it. Private and loopback numeric
  // hosts, bare hosts without a scheme and an empty text give null.
  const struct {
    const char* url;
    const char* domain;  // null: no result
    const char* rest;
  } cases[] = {
      {"http://www.example.co.uk/x", "example.co.uk", "/x"},
      {"http://WWW..Example.COM.", "example.com", "/"},
      {"https://a.b.example.com:8080?q", "example.com", "?q"},
      {"http://www.example.fj#f", "example.fj", "#f"},
      {"http://shop.co.fj/", "shop.co.fj", "/"},
      {"www.example.com/x", "example.com", "/x"},
      {"http://8.8.8.8/", "8.8.8.8", "/"},
      {"http://0x8.8.8.8/", "8.8.8.8", "/"},
      {"http://192.168.1.5/", nullptr, nullptr},
      {"http://0x7f.1/", nullptr, nullptr},
      {"http://3232235777/", nullptr, nullptr},
      {"http://dead.beef/", nullptr, nullptr},
      {"http://example.invalid/", nullptr, nullptr},
      {"http://user@example.com/", "user@example.com", "/"},  // the user part stays
      {"user@example.com", nullptr, nullptr},
      {"WWW.EXAMPLE.COM", nullptr, nullptr},  // bare hosts are not normalised
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto parts = ExtractRegisteredDomain(QrvString(c.url));
    if (c.domain == nullptr) {
      EXPECT_EQ(nullptr, parts) << c.url;
      continue;
    }
    ASSERT_NE(nullptr, parts) << c.url;
    ASSERT_NE(nullptr, parts->domain) << c.url;
    EXPECT_STREQ(c.domain, parts->domain->domain.CStr()) << c.url;
    EXPECT_STREQ(c.rest, parts->rest.CStr()) << c.url;
  }
}

TEST(GetDomainParts, SuffixAndNormalisation) {
  QrvString host("a.b.example.co.uk");
  // With false the host is left as given; with true it is normalised in place before the lookup.
  auto parts = GetDomainParts(host, false);
  ASSERT_NE(nullptr, parts);
  EXPECT_STREQ("example.co.uk", parts->domain.CStr());
  EXPECT_STREQ("co.uk", parts->suffix.CStr());

  host = "com";
  parts = GetDomainParts(host, false);
  ASSERT_NE(nullptr, parts);
  EXPECT_STREQ("com", parts->domain.CStr());

  host = "0300.0250.1.1";  // 192.168.1.1 once rewritten
  // The host is rewritten in place even when no parts come back, so the caller's string changes
  // although the result is null.
  EXPECT_EQ(nullptr, GetDomainParts(host, true));
  EXPECT_STREQ("192.168.1.1", host.CStr());

  // Normalising lowercases, removes the newline and drops empty labels and leading and trailing
  // dots, giving "mail.example.org".
  host = ".Mail\n.Example.ORG..";
  parts = GetDomainParts(host, true);
  ASSERT_NE(nullptr, parts);
  EXPECT_STREQ("mail.example.org", host.CStr());
  EXPECT_STREQ("example.org", parts->domain.CStr());
  EXPECT_STREQ("org", parts->suffix.CStr());
}

TEST(NormalizeHost, Steps) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"WWW..Example...COM.", "www.example.com"}, {"..x..", "x"}, {"..a..", "0.0.0.0"},     {"10.1", "10.0.0.1"},
      {"0x7f.1", "127.0.0.1"},                     {"0X7F.1", "0x7f.1"}, {"", ""},
      {".", ""},
  };
  for (const auto& c : cases) {
    QrvString host(c.in);
    NormalizeHost(host);
    EXPECT_STREQ(c.out, host.CStr()) << c.in;
  }
}

TEST(GetEmailDomain, QuickRule) {
  const struct {
    // On failure both outputs are set to null. The registered part is usually the last two labels,
    // but "example.co.uk" and "a.b.c.d.e.f.g.h.i" keep three, and ten labels are refused.
    const char* address;
    const char* domain;  // null: false
    const char* registered;
  } cases[] = {
      {"joe@mail.example.com", "mail.example.com", "example.com"},
      {"joe@a.b.example.co.uk", "a.b.example.co.uk", "example.co.uk"},
      {"joe@example.de", "example.de", "example.de"},
      {"joe@x.example.INFO", "x.example.INFO", "example.INFO"},
      {"joe@example.co.uk", "example.co.uk", "example.co.uk"},
      {"joe@a.b", "a.b", "a.b"},
      {"joe@localhost", nullptr, nullptr},
      {"joe@exa mple.com", nullptr, nullptr},
      {"no-at-sign.com", nullptr, nullptr},
      {"joe@a.b.c.d.e.f.g.h.i", "a.b.c.d.e.f.g.h.i", "g.h.i"},
      {"joe@a.b.c.d.e.f.g.h.i.j", nullptr, nullptr},  // ten labels
      {"joe@a..b.com", "a..b.com", "b.com"},
  };
  for (const auto& c : cases) {
    const char* domain = "x";
    const char* registered = "x";
    const bool ok = GetEmailDomain(c.address, &domain, &registered);
    if (c.domain == nullptr) {
      EXPECT_FALSE(ok) << c.address;
      EXPECT_EQ(nullptr, domain);
      EXPECT_EQ(nullptr, registered);
    } else {
      ASSERT_TRUE(ok) << c.address;
      EXPECT_STREQ(c.domain, domain) << c.address;
      EXPECT_STREQ(c.registered, registered) << c.address;
    }
  }
}

}  // namespace

// Address lists, the address checks and the Received parser.
#include "model/HeaderFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QrvHashTable.h"

namespace {

// Copies by length rather than up to a zero byte, so the record fields are compared with their
// full bytes.
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

// Each record as name/address/domain, records joined by '|'.
std::string ParseList(const std::string& text) {
  QrvAddressVector out;
  // The length is passed explicitly, and every call in this file passes true as the last argument.
  parseAddressList(out, text.data(), static_cast<int32_t>(text.size()), true);
  std::string result;
  for (int32_t i = 0; i < out.Count(); ++i) {
    const QrvAddress* a = out.At(i);
    result += (i ? "|" : "") + Str(a->name) + "/" + Str(a->address) + "/" + Str(a->domain);
  }
  return result;
}

// Groups come back as one record with the whole group text as address and no domain. Quoted local
// parts and bare names also leave the domain empty. Inputs with a bad address anywhere produce
// nothing.
TEST(AddressList, StrictParsing) {
  struct { const char* in; const char* out; } cases[] = {
      {"\"Joe Q. Public\" <joe@example.com>", "\"Joe Q. Public\"/joe@example.com/example.com"},
      {"joe@example.com (Joe Public)", "Joe Public/joe@example.com/example.com"},
      {"a@x.org, b@y.org", "/a@x.org/x.org|/b@y.org/y.org"},
      {"undisclosed-recipients:;", "/undisclosed-recipients:/"},
      {"Team: a@x.org, b@y.org;, c@z.org", "/Team: a@x.org, b@y.org/|/c@z.org/z.org"},
      {"joe smith@example.com", ""},
      {"@example.com", ""},
      {"joe@", ""},
      {"jo(e@example.com", "/jo/"},  // an unclosed comment ends the address
      {"Name <bad address@x.org>", ""},
      {"Name <@relay.net:joe@x.org>", "Name/@relay.net:joe@x.org/x.org"},
      {"Name <@relay.net,@b.net:joe@x.org>", "Name/@relay.net,@b.net:joe@x.org/x.org"},
      {"Name <joe:x@x.org>", ""},
      {"joe@[192.0.2.1]", "/joe@[192.0.2.1]/[192.0.2.1]"},
      {"\"quoted local\"@x.org", "/\"quoted local\"@x.org/"},
      {"<joe@x.org> (comment)", "/joe@x.org/x.org"},
      {"Unterminated <joe@x.org", "Unterminated/joe@x.org/x.org"},
      {"(only a comment", ""},
      {"", ""},
      {" , ,", ""},
      {"a@b; c@d", "/a@b/|/c@d/d"},
  };
  // Streaming the input after the check names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(ParseList(c.in), c.out) << c.in;
}

TEST(AddressList, ReadsOnlyTheGivenLength) {
  const std::string text = "a@x.org, b@y.org";
  QrvAddressVector out;
  parseAddressList(out, text.data(), 7, true);
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(Str(out.At(0)->address), "a@x.org");
  // A null text with a non-zero length must add no record and must keep the one already parsed
  // into out.
  parseAddressList(out, nullptr, 10, true);
  EXPECT_EQ(out.Count(), 1);
}

TEST(CheckAddress, Reasons) {
  // A null reason means the address is accepted. The domain column is what checkAddress must leave
  // in its out parameter, including "" when it rejects.
  struct { const char* address; bool angle; const char* reason; const char* domain; } cases[] = {
      {nullptr, false, "Illegal NULL address", ""},
      {"a\"b@c", false, nullptr, ""},
      {"x@y", true, nullptr, "y"},
      {"r:x@y", true, "Illegal route-addr specification", ""},
      {"a b@c", false, "Illegal whitespace in address", ""},
      {"@c", false, "Missing local name", ""},
      {"a@", false, "Missing domain", ""},
      {"a<b@c", false, "Illegal character in local name", ""},
      {"a:b@c", false, "Illegal character in local name", ""},
      {"a(b", false, "Illegal character in local name", ""},
      {"a@b,c", false, "Illegal character in domain", ""},
      {"a@[b,c]", false, nullptr, "[b,c]"},
      {"plain", false, nullptr, ""},
  };
  for (const auto& c : cases) {
    // Seeding "stale" proves every call overwrites the domain. No expected domain equals "stale",
    // so an untouched out parameter fails the check.
    QrvString domain("stale");
    const char* reason = checkAddress(c.address, c.angle, true, &domain);
    // Null is compared as a pointer, because EXPECT_STREQ would compare the texts.
    if (c.reason == nullptr) {
      EXPECT_EQ(reason, nullptr) << (c.address ? c.address : "null");
    } else {
      EXPECT_STREQ(reason, c.reason) << (c.address ? c.address : "null");
    }
    EXPECT_EQ(Str(domain), c.domain) << (c.address ? c.address : "null");
  }
}

TEST(FormatAddress, NameAndAddress) {
  QrvAddress a;
  QrvString out;
  a.name = "Joe";
  a.address = "joe@x.org";
  formatAddress(a, out);
  EXPECT_EQ(Str(out), "\"Joe\" <joe@x.org>");
  // Cleared between calls so each check sees the output of one call only.
  out.Clear();
  a.name = "";
  formatAddress(a, out);
  EXPECT_EQ(Str(out), "joe@x.org");
  out.Clear();
  a.name = "Only";
  a.address = "";
  formatAddress(a, out);
  EXPECT_EQ(Str(out), "\"Only\"");
}

TEST(IsValidAddressOrDomain, Syntax) {
  // With domainOnly set, '@', a trailing dot, doubled dots, blanks and non-ASCII bytes are
  // rejected. Without it, "PostMaster" passes with no '@' while "joe" does not.
  struct { const char* text; bool domainOnly; bool valid; } cases[] = {
      {"example.com", true, true},      {"ex..com", true, false},    {"example.com.", true, false},
      {"a@example.com", true, false},   {"", true, false},           {"ex ample.com", true, false},
      {"caf\xc3\xa9.com", true, false}, {"joe@example.com", false, true},
      {"PostMaster", false, true},      {"joe", false, false},       {"@x.org", false, false},
      {"joe@", false, false},           {"jo..e@x.org", false, false}, {"joe.@x.org", false, false},
      {"\"jo e\"@x.org", false, true},  {"\"jo e@x.org", false, false}, {"jo\\.e@x.org", false, true},
      {"joe\\", false, false},          {"a@b@x.org", false, false}, {"joe@x\"y", false, false},
      {nullptr, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isValidAddressOrDomain(c.text, c.domainOnly), c.valid) << (c.text ? c.text : "null");
}

// ---- Received -----------------------------------------------------------------------------

std::string Entries(const char* value, bool strict = true) {
  // The returned map is owned here. The null and empty cases below still call map->Get, so
  // parseReceived must return a map for them.
  std::unique_ptr<QrvStringMap> map(parseReceived(value, strict));
  // Entries are read in this fixed key order, so the result does not depend on the map's bucket
  // order.
  static constexpr const char* kKeys[] = {"from", "from.ip", "from.helo", "from.domain", "by", "by.comment",
                                          "via", "with", "with.comment", "id", "for", "date"};
  std::string out;
  for (const char* key : kKeys) {
    const char* v = map->Get(key);
    // Keys that were never set are skipped, so "" means the parser set nothing.
    if (v != nullptr) out += std::string(key) + "=" + v + ";";
  }
  return out;
}

TEST(Received, Clauses) {
  EXPECT_EQ(Entries("from H1 (H1 [192.0.2.7]) by H2 with ESMTP id 42; Tue, 01 Jan 2008 10:00:00 GMT"),
            "from=H1;from.ip=192.0.2.7;from.domain=H1;by=H2;with=ESMTP;id=42;"
            "date=Tue, 01 Jan 2008 10:00:00 GMT;");
  EXPECT_EQ(Entries("from [203.0.113.5] by mx.example.org (Postfix) with SMTP for <u@example.org>; now"),
            "from=203.0.113.5;from.ip=203.0.113.5;by=mx.example.org;by.comment=Postfix;with=SMTP;"
            "for=u@example.org;date=now;");
  EXPECT_EQ(Entries("from 198.51.100.1 by x"), "from=198.51.100.1;from.ip=198.51.100.1;by=x;");
  EXPECT_EQ(Entries("FROM a BY b"), "from=a;by=b;");
  // A leading comment with no from or by keyword yields only the date after the ';'.
  EXPECT_EQ(Entries("(qmail 123 invoked by uid 0); 1 Jan"), "date=1 Jan;");
  // Empty and null values must both give an empty map.
  EXPECT_EQ(Entries(""), "");
  EXPECT_EQ(Entries(nullptr), "");
}

TEST(Received, HostDetails) {
  struct { const char* in; const char* out; } cases[] = {
      {"from a (HELO b.net) by c", "from=a;from.helo=b.net;from.domain=a;by=c;"},
      {"from a (EHLO b.net [198.51.100.3]) by c",
       "from=a;from.ip=198.51.100.3;from.helo=b.net;from.domain=a;by=c;"},
      {"from a (helo=b.net) by c", "from=a;from.helo=b.net;from.domain=a;by=c;"},
      {"from a (user@host.org) by c", "from=a;from.domain=host.org;by=c;"},
      {"from a ([999.1.1.1]) by c", "from=a;by=c;"},
      {"from a (1.2.3.4) by c", "from=a;from.ip=1.2.3.4;by=c;"},
      {"from a [192.0.2.9] by c", "from=a;from.ip=192.0.2.9;by=c;"},
      {"(from x@y.org) by c", "from.domain=y.org;by=c;"},
      {"from a (b.org [10.0.0.1] (may be forged)) by c", "from=a;from.ip=10.0.0.1;from.domain=b.org;by=c;"},
      {"from a (((((( by c", "from=a;from.domain=by c;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Entries(c.in), c.out) << c.in;
  // Outside a clause the caller's strict flag applies: a digit-led text is an IP only when
  // it is a valid address, unless strict is off.
  EXPECT_EQ(Entries("(from 1.2.3.456) by c", true), "from.domain=1.2.3.456;by=c;");
  EXPECT_EQ(Entries("(from 1.2.3.456) by c", false), "from.ip=1.2.3.456;by=c;");
}

// A digit-led "from" value is an IP address in every form the C library's address reader
// takes (short forms, octal and hex parts) and in no other; the broadcast address is not one.
TEST(Received, AddressForms) {
  // Each row says whether a digit-led from value must produce a from.ip entry.
  struct { const char* address; bool ip; } cases[] = {
      {"192.0.2.7", true},         {"1", true},                {"1.2", true},
      {"1.2.3", true},             {"0x7f.1", true},           {"0X7F.0.0.1", true},
      {"017.0.0.1", true},         {"4294967294", true},       {"1.16777215", true},
      {"1.2.65535", true},         {"0", true},                {"0x", false},
      {"08.1.1.1", false},         {"1.2.3.4.5", false},       {"1.2.3.", false},
      {"1..3", false},             {"256.1.1.1", false},       {"1.2.3.256", false},
      {"1.2.65536", false},        {"1.16777216", false},      {"4294967296", false},
      {"255.255.255.255", false},  {"4294967295", false},      {"99999999999999999999", false},
      {"1.2.3.4x", false},         {"1.2.3.0x1g", false},      {"0x1.0xff.0377.1", true},
  };
  for (const auto& c : cases) {
    // Each address is wrapped as "from X by c" so that it lands in the from clause.
    const std::string value = std::string("from ") + c.address + " by c";
    const std::string entries = Entries(value.c_str());
    // Only the presence of from.ip is checked, not the value it holds.
    EXPECT_EQ(entries.find("from.ip=") != std::string::npos, c.ip) << c.address;
  }
}

}  // namespace

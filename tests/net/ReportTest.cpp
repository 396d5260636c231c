// The report body, its checksum and encrypted identity, and whole reports received by the
// report sink on loopback.
#include "net/ThumbprintReport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <chrono>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "TestSandbox.h"
#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "net/InstallationIdentity.h"
#include "net/QrvDES.h"
#include "net/QrvMd5.h"
#include "net/ReportSink.h"
#include "net/Thread.h"

namespace {

// Builds the report body for a table and keeps its exact length, so embedded tabs and newlines
// survive the copy.
std::string Body(const QrvStringMap& table) {
  QrvString body;
  BuildReportBody(&table, body);
  return std::string(body.CStr(), body.Length());
}

// The lines the table should give, in its own iteration order, for the keys listed.
std::string ExpectedLines(const QrvStringMap& table,
                          const std::vector<std::pair<std::string, std::string>>& lines) {
  // Walks the table's keys in its own order and appends the expected line for each listed key, so
  // unlisted keys such as the marker add nothing and the result follows the table's order rather
  // than the list's.
  std::unique_ptr<QrvStringVector> keys(table.Keys());
  std::string out;
  for (int32_t i = 0; i < keys->Count(); ++i)
    for (const auto& [key, line] : lines)
      if (key == keys->At(i)->CStr()) out += line;
  return out;
}

// Reference MD5 from OpenSSL, written as lower-case hex, two characters per digest byte.
std::string OpenSslMd5(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  char hex[3];
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

// A JSON field's raw text in a sink line (the sink writes flat fields without blanks).
std::string Field(const std::string& json, const std::string& name) {
  // name.size() + 3 skips the opening quote, the name, the closing quote and the colon; a quoted
  // value is returned with both quotes, anything else runs up to the next comma or closing brace.
  // For {"a":"x","b":5}, Field b gives 5 and Field a gives "x" with its quotes.
  size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 3;
  size_t end = json[at] == '"' ? json.find('"', at + 1) + 1 : json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

// Splits text at newline characters; an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Each key is cut at its first dot, so NM.0 becomes NM and plain.NM.0 becomes plain, while the
// marker key A yields no line: three lines from four entries.
TEST(ReportBody, KeysAreCutAtTheirFirstDotAndTheMarkerWritesNoLine) {
  QrvStringMap table;
  table.Set("TTen", "x");
  table.Set("NM.0", "y");
  table.Set("plain.NM.0", "z");
  table.Set("A", "J");
  EXPECT_EQ(Body(table), ExpectedLines(table, {{"TTen", "TTen\tx\tj\n"},
                                               {"NM.0", "NM\ty\tj\n"},
                                               {"plain.NM.0", "plain\tz\tj\n"}}));
  EXPECT_EQ(Lines(Body(table)).size(), 3u);
}

TEST(ReportBody, TheMarkerSetsTheLetterOfTheLinesAfterIt) {
  // J and j keep the letter j for the lines after the marker; U, u and the empty value all switch
  // it to u.
  for (const char* marker : {"J", "j", "U", "u", ""}) {
    SCOPED_TRACE(marker);
    bool junk = std::string(marker) == "J" || std::string(marker) == "j";
    QrvStringMap table;
    table.Set("A", marker);
    table.Set("k1", "v1");
    // .hidden cuts to an empty key at its first dot, and k3's tab and newline go into the body
    // unescaped.
    table.Set(".hidden", "v2");
    table.Set("k3", "with\ttab\nand lf");
    // Lines before the marker keep "j"; the ones after it take the marker's letter.
    std::unique_ptr<QrvStringVector> keys(table.Keys());
    std::string expected;
    char letter = 'j';
    for (int32_t i = 0; i < keys->Count(); ++i) {
      std::string key = keys->At(i)->CStr();
      if (key == "A") {
        letter = junk ? 'j' : 'u';
        continue;
      }
      // With no dot, key.find gives npos and substr keeps the whole key.
      expected += key.substr(0, key.find('.')) + "\t" + table.Get(key.c_str()) + "\t" + letter + "\n";
    }
    EXPECT_EQ(Body(table), expected);
  }
}

TEST(ReportBody, OnlyTheMarkerGivesAnEmptyBodyAndTheEmptyChecksum) {
  QrvStringMap table;
  table.Set("A", "J");
  EXPECT_EQ(Body(table), "");
  // An empty identity encrypts to 0, time 0 becomes 19700101000000, and the checksum is the MD5 of
  // empty input.
  QrvString query = BuildReportQuery(QrvString(), QrvString(), 0);
  EXPECT_STREQ(query.CStr(),
               "eguid=0&version=6.4.3.8225&reported=19700101000000"
               "&chksum=d41d8cd98f00b204e9800998ecf8427e");
  QrvString none;
  // A null table gives an empty body rather than a failure.
  BuildReportBody(nullptr, none);
  EXPECT_TRUE(none.IsEmpty());
}

TEST(ReportBody, TimestampDropsTheMilliseconds) {
  // 1236435302999 ms is 1236435302 s plus 999 ms; the milliseconds are truncated, not rounded up
  // to the next second, which would end the text in 03.
  EXPECT_STREQ(ReportTimestamp(1236435302999LL).CStr(), "20090307141502");
  EXPECT_STREQ(ReportTimestamp(0).CStr(), "19700101000000");
}

TEST(Md5, AgreesWithOpenSsl) {
  std::vector<std::string> inputs = {"", "a", "abc", "message digest",
                                     "abcdefghijklmnopqrstuvwxyz",
                                     std::string(1000000, 'a')};
  std::mt19937 random(3);
  // Lengths around 56 and 64 bytes and their doubles cover the cases where padding and the length
  // field fit in the last block or spill into another; the fixed seed gives the same bytes on
  // every run.
  for (size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string bytes(n, '\0');
    for (auto& c : bytes) c = static_cast<char>(random());
    inputs.push_back(bytes);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    std::string expected = OpenSslMd5(input);
    EXPECT_EQ(QrvMd5::HexDigest(input.data(), static_cast<int32_t>(input.size())).CStr(), expected);
    QrvMd5 pieces;  // the same bytes fed in uneven pieces
    for (size_t at = 0; at < input.size();) {
      // Piece sizes cycle as 1 + at % 97, so buffered partial blocks meet new input at many
      // different offsets.
      size_t take = std::min<size_t>(input.size() - at, 1 + at % 97);
      pieces.Update(input.data() + at, static_cast<int32_t>(take));
      at += take;
    }
    uint8_t digest[kMd5DigestSize];
    pieces.Final(digest);
    char hex[33];
    // Formats the 16 digest bytes as 32 hex characters plus the terminator.
    for (int i = 0; i < kMd5DigestSize; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(std::string(hex), expected);
  }
}

TEST(EncryptedGuid, DecryptsToBrandIdentityAndTime) {
  const char* identity = "wnq_13F26C3D0A13504E04F8911D39A0C0305E82C3301";
  QrvString eguid = BuildEncryptedGuid(kReportGuidKey, identity, 1236435302999LL);
  // For this identity the text is 64 lower-case hex characters.
  ASSERT_EQ(eguid.Length(), 64);
  for (int32_t i = 0; i < eguid.Length(); ++i)
    EXPECT_TRUE(isdigit(eguid.CharAt(i)) || (eguid.CharAt(i) >= 'a' && eguid.CharAt(i) <= 'f'));
  DecryptedGuid plain;
  ASSERT_TRUE(DecryptEncryptedGuid(kReportGuidKey, eguid.CStr(), plain));
  EXPECT_STREQ(plain.brand.CStr(), "wnq");
  // The version is the digit after the underscore, and the identity keeps the 40 hex digits that
  // follow it.
  EXPECT_EQ(plain.version, 1);
  EXPECT_STREQ(plain.identity.CStr(), "3F26C3D0A13504E04F8911D39A0C0305E82C3301");
  EXPECT_EQ(plain.timeMs, 1236435302999LL);
  // Another moment, another text; another key does not give the brand back.
  EXPECT_FALSE(eguid.Equals(BuildEncryptedGuid(kReportGuidKey, identity, 1236435303000LL)));
  DecryptedGuid wrong;
  // Decrypting with another key still returns true but gives neither the brand nor the version
  // back, so a true result alone does not show the key was right.
  ASSERT_TRUE(DecryptEncryptedGuid("another key text", eguid.CStr(), wrong));
  EXPECT_FALSE(wrong.brand.Equals("wnq") && wrong.version == 1);
}

TEST(EncryptedGuid, BrandsAndBadIdentities) {
  struct Case {
    const char* identity;
    const char* brand;  // null: "0" expected
  } cases[] = {
      {"kbz_1ABCD", "kbz"},   {"rxu_1ABCD", "rxu"},     {"tvj_1ABCD", "tvj"},
      {"WNQ_1ABCD", nullptr}, {"xyz_1ABCD", nullptr},   {"wnq_1ABC", nullptr},  // odd length
      {"wnq_1ABCG", nullptr}, {"wnq", nullptr},         {"", nullptr},
  };
  // Rejected identities encrypt to 0: an upper-case or unknown brand, an odd number of hex digits,
  // a non-hex digit, no underscore, or an empty text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    QrvString eguid = BuildEncryptedGuid(kReportGuidKey, c.identity, 5);
    if (c.brand == nullptr) {
      EXPECT_STREQ(eguid.CStr(), "0");
      continue;
    }
    DecryptedGuid plain;
    ASSERT_TRUE(DecryptEncryptedGuid(kReportGuidKey, eguid.CStr(), plain));
    EXPECT_STREQ(plain.brand.CStr(), c.brand);
    // Identities shorter than 40 hex digits are padded on the right with zeros: ABCD gives ABCD
    // followed by 36 zeros.
    EXPECT_STREQ(plain.identity.CStr(), "ABCD000000000000000000000000000000000000");
  }
  // The identity text is a brand and a version digit away from the hex: "wnq_1" alone has
  // only the prefix.
  EXPECT_EQ(BuildEncryptedGuid(kReportGuidKey, "wnq_1", 5).Length(), 64);
  // A null key also yields 0.
  EXPECT_STREQ(BuildEncryptedGuid(nullptr, "wnq_1AB", 5).CStr(), "0");
}

// Whole reports to the report sink.
class ReportToSink : public ::testing::Test {
 protected:
  // Starts a sink without an archive on a free loopback port for each test and keeps its host text
  // for the report settings.
  void SetUp() override {
    ReportSinkOptions options;
    options.port = 0;
    options.outputPath = box.root + "/reports.jsonl";
    sink = std::make_unique<ReportSink>(options);
    std::string error;
    ASSERT_TRUE(sink->Start(&error)) << error;
    host = "127.0.0.1:" + std::to_string(sink->Port());
  }
  std::vector<std::string> Received() {
    // Waits for every report thread to finish before reading, so all submitted reports are in the
    // file.
    EXPECT_TRUE(Thread::WaitForReports(15000));
    return Lines(TestSandbox::Read(box.root + "/reports.jsonl"));
  }
  TestSandbox box;
  std::unique_ptr<ReportSink> sink;
  std::string host;
};

TEST_F(ReportToSink, TableArrivesWithItsLinesChecksumAndIdentity) {
  // Sets the product key holding the report host, which SubmitThumbprintReport uses when no host
  // argument is given.
  ASSERT_TRUE(box.SetProductString("Report Server Host", host));
  QrvStringMap table;
  table.Set("TTen", "x");
  table.Set("NM.0", "y");
  table.Set("plain.NM.0", "z");
  table.Set("A", "J");
  // Bounds for the time carried in each encrypted identity: taken before the first submission and
  // after both reports are received.
  int64_t before = ReportClockMillis();
  // Without a host argument the report goes to the host of the product key, as the add-in's
  // host services send it.
  ASSERT_TRUE(SubmitThumbprintReport(&table));
  // The encrypted identity carries the time in milliseconds: let the clock move on.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(SubmitThumbprintReport(&table));
  std::vector<std::string> reports = Received();
  int64_t after = ReportClockMillis();
  ASSERT_EQ(reports.size(), 2u);
  QrvString identity;
  // The submission left a stored identity, so a read with creation off finds it (result 2) for
  // comparison with the digits field.
  ASSERT_EQ(ReadInstallationIdentity(0, identity, false, true), 2);
  std::string expectedLines;
  std::unique_ptr<QrvStringVector> keys(table.Keys());
  for (int32_t i = 0; i < keys->Count(); ++i) {
    std::string key = keys->At(i)->CStr();
    if (key == "A") continue;
    if (!expectedLines.empty()) expectedLines += ",";
    expectedLines += "{\"key\":\"" + key.substr(0, key.find('.')) + "\",\"value\":\"" +
                     table.Get(key.c_str()) + "\",\"action\":\"j\"}";
  }
  for (const std::string& json : reports) {
    SCOPED_TRACE(json);
    EXPECT_EQ(Field(json, "method"), "\"POST\"");
    EXPECT_EQ(Field(json, "path"), "\"/tpreport\"");
    EXPECT_EQ(Field(json, "userAgent"), "\"OutlookHelper Shim Services 6.4.3.8225\"");
    EXPECT_EQ(Field(json, "contentType"), "null");
    EXPECT_EQ(Field(json, "chksumOk"), "true");
    EXPECT_EQ(Field(json, "version"), "\"6.4.3.8225\"");
    EXPECT_EQ(Field(json, "brand"), "\"wnq\"");
    // digits is the identity without its leading version character.
    EXPECT_EQ(Field(json, "digits"), "\"" + std::string(identity.CStr() + 1) + "\"");
    int64_t encrypted = std::stoll(Field(json, "encryptedMs"));
    EXPECT_GE(encrypted, before);
    EXPECT_LE(encrypted, after);
    // Sixteen characters: the 14-digit timestamp and its two quotes.
    EXPECT_EQ(Field(json, "reported").size(), 16u);
    EXPECT_NE(json.find("\"lines\":[" + expectedLines + "]"), std::string::npos);
    std::string query = Field(json, "query");
    // The query value starts with eguid, which Field returns after its opening quote.
    EXPECT_EQ(query.rfind("\"eguid=", 0), 0u);
    EXPECT_NE(query.find("&version=6.4.3.8225&reported="), std::string::npos);
  }
  // The same table twice: the same checksum, another encrypted identity.
  EXPECT_EQ(Field(reports[0], "chksum"), Field(reports[1], "chksum"));
  EXPECT_NE(Field(reports[0], "eguid"), Field(reports[1], "eguid"));
}

// A table with only the marker gives an empty body, which goes out as a GET whose checksum is the
// MD5 of empty input.
TEST_F(ReportToSink, MarkerOnlyTableIsAGetWithTheEmptyChecksum) {
  QrvStringMap table;
  table.Set("A", "J");
  ASSERT_TRUE(SubmitThumbprintReport(&table, host.c_str()));
  std::vector<std::string> reports = Received();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Field(reports[0], "method"), "\"GET\"");
  EXPECT_EQ(Field(reports[0], "chksum"), "\"d41d8cd98f00b204e9800998ecf8427e\"");
  EXPECT_EQ(Field(reports[0], "chksumOk"), "true");
  EXPECT_NE(reports[0].find("\"lines\":[]"), std::string::npos);
}

TEST_F(ReportToSink, WithoutAnIdentityTheReportStillGoesOut) {
  TestSandbox::Write(box.root + "/plainfile", "x");
  // With the common data folder below a plain file there is no identity, yet the report still goes
  // out with eguid 0 and a null identity field.
  box.Set("QRV_COMMON_APPDATA", box.root + "/plainfile/below");
  QrvStringMap table;
  table.Set("TTen", "x");
  ASSERT_TRUE(SubmitThumbprintReport(&table, host.c_str()));
  std::vector<std::string> reports = Received();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Field(reports[0], "eguid"), "\"0\"");
  EXPECT_EQ(Field(reports[0], "identity"), "null");
  EXPECT_EQ(Field(reports[0], "chksumOk"), "true");
}

}  // namespace

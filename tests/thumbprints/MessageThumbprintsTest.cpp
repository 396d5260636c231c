// The thumbprint engine: each family on small texts and messages, with the thresholds,
// orders and exact values the report server depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "support/QrvShimServices.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/MessageThumbprints.h"
#include "thumbprints/QrvSha1.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

// Host services whose data files come from the data directory of this source tree.
class DataDirServices : public QrvShimServices {
 public:
  DataDirServices() : QrvShimServices("test"), m_dataDir(ShimDataDir(std::string())) {}
  bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) override {
    return ShimDataDirFilePath(m_dataDir, out, subdir, fileName);
  }
  int32_t Reserved43(const char*) override { return 0; }

 private:
  std::string m_dataDir;
};

struct Engine {
  Engine() { engine.Initialize(&services); }
  DataDirServices services;
  MessageThumbprints engine;
};

Engine& SharedEngine() {
  static Engine* e = new Engine;
  return *e;
}

std::vector<std::pair<std::string, std::string>> Entries(const QrvStringMap& table) {
  std::vector<std::pair<std::string, std::string>> out;
  table.ForEach(
      [](const char* key, void* value, void* user) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(user)->emplace_back(
            key, value ? static_cast<const char*>(value) : "");
      },
      &out);
  return out;
}

std::string Get(const QrvStringMap& table, const char* key) {
  const char* v = table.Get(key);
  return v ? v : "<absent>";
}

// A message from header lines and a body (CRLF line ends added).
std::unique_ptr<QrvMessage> Message(const std::string& headers, const std::string& body) {
  std::string text = headers + "\r\n" + body;
  return std::make_unique<QrvMessage>(text.data(), static_cast<int32_t>(text.size()));
}

QrvStringMap* Thumbprints(QrvMessage& message) {
  return message.getThumbprints(&SharedEngine().engine, 0, true);
}

TEST(MessageThumbprintsTest, RefusesWithoutInitialisationOrArguments) {
  MessageThumbprints engine;
  QrvStringMap table;
  auto message = Message("Subject: x\r\n", "hello\r\n");
  EXPECT_FALSE(engine.ComputeThumbprints(message.get(), &table, 0, true));
  EXPECT_FALSE(engine.Initialize(nullptr));
  EXPECT_FALSE(SharedEngine().engine.ComputeThumbprints(nullptr, &table, 0, true));
  EXPECT_FALSE(SharedEngine().engine.ComputeThumbprints(message.get(), nullptr, 0, true));
  EXPECT_EQ(table.Count(), 0);
}

TEST(MessageThumbprintsTest, WordListsHaveTheirSizesAndMasks) {
  const LanguageWordTable& words = SharedEngine().engine.Words();
  EXPECT_EQ(words.Lookup("the") & 1u, 1u);
  EXPECT_EQ(words.Lookup("TRUE"), 1u);     // kept upper-case in the list
  EXPECT_EQ(words.Lookup("true"), 0u);     // so text words, lower-cased, never match it
  EXPECT_EQ(words.Lookup("notaword"), 0u);
  EXPECT_EQ(words.Lookup(""), 0u);
  EXPECT_EQ(words.Lookup(std::string(40, 'a').c_str()), 0u);  // longer than any listed word
}

TEST(MessageThumbprintsTest, WordDigestThresholds) {
  struct Case {
    const char* text;
    bool expectEnglish;
  } cases[] = {
      {"the cat and a dog ", false},                            // shorter than 20 bytes
      {"cat cat cat cat cat cat cat cat cat cat ", false},      // one distinct word
      {"the cat the cat sat sat on on and and dog ", true},
      {"the cat the cat sat sat on on and and dog", false},  // "dog" ends the text: 5 distinct
      {"cat dog hat mat sat sun ", false},                   // six words but 18 letters
  };
  for (const Case& c : cases) {
    QrvStringMap table;
    engine::AddWordThumbprints(table, "TT", c.text, static_cast<int32_t>(strlen(c.text)));
    SCOPED_TRACE(c.text);
    void* unused;
    EXPECT_EQ(table.Lookup("TTen", &unused), c.expectEnglish);
  }
}

// The word digests as the rule reads a text, one byte at a time: words of ASCII letters,
// lower-cased, each ended by a byte that is no letter and shorter than 32 letters; each
// language takes the letters of its listed words, and needs 20 letters and 6 distinct words.
std::vector<std::pair<std::string, std::string>> WordDigestsByteByByte(const LanguageWordTable& words,
                                                                        const std::string& text) {
  std::string letters[3];
  std::vector<std::string> distinct[3];
  std::string word;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += static_cast<char>(c | 0x20);
      continue;
    }
    const uint32_t mask = !word.empty() && word.size() < 32 ? words.Lookup(word.c_str()) : 0;
    for (int lang = 0; lang < 3; ++lang) {
      if ((mask & (1u << lang)) == 0) continue;
      letters[lang] += word;
      if (std::find(distinct[lang].begin(), distinct[lang].end(), word) == distinct[lang].end())
        distinct[lang].push_back(word);
    }
    word.clear();
  }
  std::vector<std::pair<std::string, std::string>> out;
  const char* codes[3] = {"en", "de", "es"};
  for (int lang = 0; lang < 3; ++lang) {
    if (letters[lang].size() < 20 || distinct[lang].size() < 6) continue;
    QrvSha1 sha;
    sha.Update(letters[lang].data(), static_cast<int32_t>(letters[lang].size()));
    out.emplace_back(std::string("TT") + codes[lang], ThumbprintDigestFinal(sha).CStr());
  }
  return out;
}

// Texts of listed words in either case, words of 6 to 32 letters (more where pieces meet),
// punctuation, digits and 8-bit bytes, of many lengths and with the last word at the very end
// of the buffer (sized exactly, so a read past it fails under the address sanitizer).
TEST(MessageThumbprintsTest, WordDigestsEqualAByteByByteReading) {
  const LanguageWordTable& words = SharedEngine().engine.Words();
  const char* pieces[] = {"the ", "cat ", "Sat ", "ON ", "and ", "dog ", "mat, ", "haus ", "und ", "der ",
                          "casa ", "el ", "la ", "ist ", "nicht ", "mit ", "que ", "Los ", "por ",
                          "hat.", "sun\xE9", "a1", "-", "  ", "\n", "\x80", "abcdef", "abcdefg", "abcdefgh",
                          "hatxxxxxxxxxxxxxxxxxxxxxxxxxxxx",   // 31 letters
                          "hatxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",  // 32 letters
                          "the cat sat on the mat "};
  uint32_t seed = 18;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int withDigests = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const uint32_t count = 4 + next(20);
    for (uint32_t k = 0; k < count; ++k) text += pieces[next(sizeof pieces / sizeof pieces[0])];
    for (size_t cut : {text.size(), text.size() - 1, text.size() - 3}) {
      const std::vector<char> buffer(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut));
      QrvStringMap table;
      engine::AddWordThumbprints(table, "TT", buffer.data(), static_cast<int32_t>(buffer.size()));
      const std::string shown(buffer.begin(), buffer.end());
      auto expected = WordDigestsByteByByte(words, shown);
      if (shown.size() < 20) expected.clear();
      auto actual = Entries(table);
      std::sort(actual.begin(), actual.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(actual, expected) << shown;
      withDigests += !expected.empty();
    }
  }
  EXPECT_GT(withDigests, 200);  // many texts give a digest, so the comparison means something
}

TEST(MessageThumbprintsTest, WordsOfThirtyTwoLettersAreDropped) {
  const std::string base = "the cat sat on the mat with a dog ";
  QrvStringMap plain, withLong;
  engine::AddWordThumbprints(plain, "TT", (base + "hat ").c_str(), static_cast<int32_t>(base.size() + 4));
  std::string longWord = base + "hat" + std::string(29, 'x') + " ";  // 32 letters starting "hat"
  engine::AddWordThumbprints(withLong, "TT", longWord.c_str(), static_cast<int32_t>(longWord.size()));
  EXPECT_NE(Get(plain, "TTen"), "<absent>");
  EXPECT_NE(Get(plain, "TTen"), Get(withLong, "TTen"));
}

TEST(MessageThumbprintsTest, FramedBlock) {
  std::string text;
  for (int line = 0; line < 10; ++line)
    text += (line == 2 || line == 8) ? "----------\r\n" : "line " + std::to_string(line) + "\r\n";
  int32_t start = 0, end = 0;
  ASSERT_TRUE(engine::FindFramedBlock(QrvString(text.c_str()), &start, &end));
  EXPECT_EQ(text[start], '\n');
  EXPECT_EQ(text.substr(start + 1, 6), "line 3");
  EXPECT_EQ(text.substr(end - 9, 10), "----------");

  std::string onlyTop = "----------\r\n";
  for (int line = 1; line < 10; ++line) onlyTop += "line\r\n";
  EXPECT_FALSE(engine::FindFramedBlock(QrvString(onlyTop.c_str()), &start, &end));

  std::string close;
  for (int line = 0; line < 10; ++line) close += (line == 2 || line == 3) ? "=====\r\n" : "text\r\n";
  EXPECT_FALSE(engine::FindFramedBlock(QrvString(close.c_str()), &start, &end));  // span 3 > 2
}

TEST(MessageThumbprintsTest, PhoneNumberCases) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  } cases[] = {
      {"Call +1 (555) 123-4567\n", {"PHONE_FULL_15551234567"}},
      {"555-123-4567\n", {"PHONE_FULL_5551234567"}},
      {"5551234567\n", {}},
      {"0000-000-000\n", {}},
      {"192.168.100.200\n", {}},
      {"2012-03-15 10:11:12\n", {}},
      {"Tel: +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},
      {"Date: +1 555 123 4567\n", {}},
      {"dATE: +1 555 123 4567\n", {}},                       // skip texts ignore case
      {"by SmtpSvc +1 555 123 4567\n", {}},
      {"Virus database: +1 555 123 4567\n", {}},
      {"Data: +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},  // same first letter only
      {"call 555-123-4567x\n", {}},          // ends directly in a letter
      {"+1 555 123 4567 8901 2345 678\n", {}},  // more than 16 digits
      // Runs of letters, control and 8-bit bytes close a number and start afresh.
      {"abc\x01\xE9xyz +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},
      {"555-123-4567abc\x02" "de 555-123-4568\n", {"PHONE_FULL_5551234568"}},
      // Punctuation and words between numbers: skipped in bulk, skip texts still seen.
      {"see... (then) +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},
      {"x.Date: +1 555 123 4567\n", {}},
      {"Dates, Votes +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},
      {"ok, 555-123-4567, Vx 555-123-4568\n", {"PHONE_FULL_5551234567", "PHONE_FULL_5551234568"}},
      {"Date. +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},  // a dot after the run never skips
      {"Smtp, +1 555 123 4567\n", {"PHONE_FULL_15551234567"}},  // the first two letters only
      {"SMTPSVCabc +1 555 123 4567\n", {}},                    // a skip text starting a long run
      // Long runs (read 8 bytes at a time) of letters, 8-bit and control bytes.
      {"abcdefghijkl\xE9\x01xyz 555-123-4567\n", {"PHONE_FULL_5551234567"}},
      {"abcdefghij555-123-4567\n", {}},  // the number follows a letter: separators do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine::CandidateMap map;
    engine::ScanPhoneNumbers(c.text, static_cast<int32_t>(strlen(c.text)), map);
    std::vector<std::string> keys;
    for (const auto& [k, n] : map) keys.push_back(k);
    EXPECT_EQ(keys, c.keys);
  }
}

// Links are words (between spaces, tabs and line feeds) starting with "http://" or
// "https://", or such words in angle brackets; every occurrence counts.
TEST(MessageThumbprintsTest, LinkWordsOfAText) {
  using Counts = std::vector<std::pair<std::string, int>>;
  const struct {
    const char* text;
    Counts expected;
  } cases[] = {
      {"see http://www.example.com/x now", {{"D_example.com", 1}}},
      {"<http://a.example.org/> and <https://b.example.net>",
       {{"D_example.net", 1}, {"D_example.org", 1}}},
      {"a\thttp://one.example.com\nhttp://two.example.com http://one.example.com",
       {{"D_example.com", 3}}},
      {"xhttp://example.com <<http://example.net>> <http://example.org", {}},
      {"HTTP://example.com http:/example.com (http://example.com) http", {}},
      {"http://", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    engine::CandidateMap map;
    engine::CollectUrlDomains(QrvString(c.text), map, "D_");
    EXPECT_EQ(Counts(map.begin(), map.end()), c.expected) << c.text;
  }
}

// One host cache serves every text of a message: the counts are those of each link taken
// apart on its own, also for a link whose host holds a zero byte (the string operations
// of the extraction stop there, so it may not share the result of a host it starts like).
TEST(MessageThumbprintsTest, LinkDomainsWithOneCacheForSeveralTexts) {
  using Counts = std::vector<std::pair<std::string, int>>;
  const std::string zeroHost("http://www.example.com\0.example.net/x", 37);
  const std::vector<std::string> texts = {
      "http://www.example.com/a <https://shop.example.org/b> http://www.example.com:80/c",
      "http://www.example.com/d " + zeroHost + " http://WWW.Example.COM/e",
      zeroHost + " http://www.example.com/f?g#h http://www.example.com?x http://10.1.2.3/ http://8.8.8.8/",
  };
  std::vector<QrvString> kept;  // the cache's keys point into the texts: they outlive it
  for (const std::string& text : texts) kept.emplace_back(text.data(), static_cast<int32_t>(text.size()));
  engine::CandidateMap shared, separate;
  engine::HostDomainCache cache;
  for (size_t t = 0; t < texts.size(); ++t) {
    const std::string& text = texts[t];
    engine::CollectUrlDomains(kept[t], shared, "D_", &cache);
    size_t from = 0;
    while (from < text.size()) {  // every blank-separated word on its own
      size_t end = text.find(' ', from);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(from, end - from);
      engine::CollectUrlDomains(QrvString(word.data(), static_cast<int32_t>(word.size())), separate, "D_");
      from = end + 1;
    }
  }
  EXPECT_EQ(Counts(shared.begin(), shared.end()), Counts(separate.begin(), separate.end()));
  EXPECT_GE(shared["D_example.com"], 6);
}

// A text scanned as a line (its end closes a number) gives what the text followed by a line
// feed gives, also when a zero byte or a skip text without a space behind it ends the scan.
TEST(MessageThumbprintsTest, PhoneScanOfALineEqualsTheTextWithALineFeed) {
  const std::string texts[] = {
      "Call +1 (555) 123-4567",
      "555-123-4567",
      "555-123-4567x",
      "+1 555 123 4567 Date",
      "Date: +1 555 123 4567",
      "Tel: +1 555 123 4567 Date:",
      std::string("555-123-4567\0 555-123-4568", 26),
      std::string("+1 555 123 4567\0", 16),
      "x.y, (555) 123-4567 ",
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    engine::CandidateMap line, withFeed;
    engine::ScanPhoneNumbersOfLine(text.data(), static_cast<int32_t>(text.size()), line);
    const std::string fed = text + "\n";
    engine::ScanPhoneNumbers(fed.data(), static_cast<int32_t>(fed.size()), withFeed);
    EXPECT_EQ(line, withFeed);
  }
  engine::CandidateMap map;
  engine::ScanPhoneNumbersOfLine("+1 555 123 4567", 15, map);
  EXPECT_EQ(map.count("PHONE_FULL_15551234567"), 1u);
}

TEST(MessageThumbprintsTest, SkipTextAtTheEndNeverReadsPast) {
  engine::CandidateMap map;
  const char text[] = {'D', 'a', 't', 'e', ':'};  // no terminator, no space
  engine::ScanPhoneNumbers(text, sizeof text, map);
  EXPECT_TRUE(map.empty());
}

TEST(MessageThumbprintsTest, TimestampRule) {
  EXPECT_TRUE(engine::LooksLikeTimestamp("20120315101112", 14));
  EXPECT_TRUE(engine::LooksLikeTimestamp("2012031510", 10));
  EXPECT_FALSE(engine::LooksLikeTimestamp("2012131510", 10));  // 13 and 15: no month
  EXPECT_FALSE(engine::LooksLikeTimestamp("2012031525", 10));  // hour 25
  EXPECT_FALSE(engine::LooksLikeTimestamp("1912031510", 10));
}

TEST(MessageThumbprintsTest, TrimDomainValue) {
  QrvString shortDomain("example.com/path");
  engine::TrimDomainValue(shortDomain);
  EXPECT_STREQ(shortDomain.CStr(), "example.com/path");
  QrvString early((std::string("a.com/") + std::string(300, 'p')).c_str());
  engine::TrimDomainValue(early);
  EXPECT_EQ(early.Length(), 255);
  QrvString late((std::string(280, 'd') + "/x").c_str());
  engine::TrimDomainValue(late);
  EXPECT_EQ(late.Length(), 255);
  EXPECT_EQ(std::string(late.CStr()), std::string(255, 'd'));
}

TEST(MessageThumbprintsTest, ScriptSplitAndLastCharacter) {
  const std::string cyrillic8 = "\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4\xd0\xb6\xd0\xb7\xd0\xb8\xd0\xb9";  // 8 letters
  const std::string eleven = cyrillic8 + "\xd0\xba\xd0\xbb\xd0\xbc";
  QrvString parts[8];
  engine::SplitByScript((cyrillic8 + ".").c_str(), static_cast<int32_t>(cyrillic8.size() + 1), parts);
  EXPECT_EQ(parts[1].Length(), 16);
  QrvString atEnd[8];
  engine::SplitByScript(eleven.c_str(), static_cast<int32_t>(eleven.size()), atEnd);
  EXPECT_EQ(atEnd[1].Length(), 20);  // the eleventh letter ends the text: not examined
  QrvString lookAlike[8];
  const std::string a = "\xd0\xb0\xd0\xb0 x";  // U+0430 looks like Latin a
  engine::SplitByScript(a.c_str(), static_cast<int32_t>(a.size()), lookAlike);
  EXPECT_EQ(lookAlike[1].Length(), 0);
  EXPECT_EQ(lookAlike[7].Length(), 4);
}

// The all-non-blank part (index 7) across long ASCII runs, blanks, script letters and bytes
// that start no UTF-8 sequence; the last character of a text is never examined.
TEST(MessageThumbprintsTest, ScriptSplitAllNonBlankPart) {
  const std::string be = "\xd0\xb1", ve = "\xd0\xb2";  // Cyrillic letters
  struct Case {
    std::string text, allNonBlank, cyrillic;
  } cases[] = {
      {"abc def ghijklmnopqrstu vw\txyz.", "abcdefghijklmnopqrstuvwxyz", ""},
      {"0123456789abcdef0123456789abcdef!", "0123456789abcdef0123456789abcdef", ""},
      {"ab " + be + ve + " cd efghijklm nop", "ab" + be + ve + "cdefghijklmno", be + ve},
      {"longer ascii run" + be + "then more ascii text.", "longerasciirun" + be + "thenmoreasciitext", be},
      {"abcdefgh\xff ijklmnop\x80qrstuvwx yz", "abcdefghijklmnopqrstuvwxy", ""},
      {std::string("ab\0cd\x01" "ef\x7fgh z", 13), "abcdef\x7fgh", ""},
      // Chunks of 8 with one blank, several, and all blanks.
      {"abcdefg hijklmn\t\t\t\t\t\t\t\topqrstu vwxyz.", "abcdefghijklmnopqrstuvwxyz", ""},
      {"a b c d e f g h i j k l m n o p q r", "abcdefghijklmnopq", ""},
      {"        x       y       z", "xy", ""},
      {"  \r\n\t   ", "", ""},
      {"x", "", ""},
  };
  for (const Case& c : cases) {
    QrvString parts[8];
    engine::SplitByScript(c.text.data(), static_cast<int32_t>(c.text.size()), parts);
    EXPECT_EQ(std::string(parts[7].CStr(), static_cast<size_t>(parts[7].Length())), c.allNonBlank) << c.text;
    EXPECT_EQ(std::string(parts[1].CStr(), static_cast<size_t>(parts[1].Length())), c.cyrillic) << c.text;
  }
}

TEST(MessageThumbprintsTest, DottedAddressExtraction) {
  QrvString out;
  EXPECT_TRUE(engine::ExtractDottedAddress("[11.22.33.44]", out));
  EXPECT_STREQ(out.CStr(), "11.22.33.44");
  EXPECT_FALSE(engine::ExtractDottedAddress("11.22.33.44.55", out));
  EXPECT_FALSE(engine::ExtractDottedAddress("1111.2.3.4", out));
  EXPECT_FALSE(engine::ExtractDottedAddress("host.example", out));
}

TEST(MessageThumbprintsTest, ReceivedAndOriginatingAddresses) {
  auto message = Message(
      "Received: from a.example (a.example [11.22.33.44]) by mx.example; Tue, 3 Nov 2026 08:00:00 +0000\r\n"
      "Received: from b.example (b.example [10.0.0.1]) by a.example; Tue, 3 Nov 2026 07:59:00 +0000\r\n"
      "X-Originating-IP: [55.66.77.88]\r\n"
      "Subject: hi\r\n",
      "x\r\n");
  QrvStringMap* table = Thumbprints(*message);
  for (const char* family : {"IP.0", "PB.0", "SB.0", "XB.0"}) {
    EXPECT_EQ(Get(*table, family), "CxYhLA==") << family;
    EXPECT_EQ(Get(*table, (std::string("plain.") + family).c_str()), "11.22.33.44");
  }
  EXPECT_EQ(Get(*table, "plain.IP.1"), "55.66.77.88");
  EXPECT_EQ(Get(*table, "PB.1"), "<absent>");
  EXPECT_EQ(Get(*table, "plain.PB.1"), "55.66.77.88");
}

TEST(MessageThumbprintsTest, OriginatingSipTakesIndexZero) {
  auto message = Message(
      "Received: from a.example (a.example [11.22.33.44]) by mx.example; Tue, 3 Nov 2026 08:00:00 +0000\r\n"
      "X-Originating-SIP: 99.88.77.66\r\n",
      "x\r\n");
  QrvStringMap* table = Thumbprints(*message);
  EXPECT_EQ(Get(*table, "plain.IP.0"), "99.88.77.66");
  EXPECT_EQ(Get(*table, "plain.IP.1"), "11.22.33.44");
  EXPECT_NE(Get(*table, "PB.0"), "<absent>");
  EXPECT_EQ(Get(*table, "PB.1"), "CxYhLA==");
}

std::string AttachmentPart(const std::string& name, const std::string& type, size_t size, char fill) {
  return "--b\r\nContent-Type: " + type + "; name=\"" + name + "\"\r\nContent-Disposition: attachment; filename=\"" +
         name + "\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + std::string(size, fill) + "\r\n";
}

std::unique_ptr<QrvMessage> WithAttachments(const std::string& parts) {
  return Message("Content-Type: multipart/mixed; boundary=\"b\"\r\n",
                 "--b\r\nContent-Type: text/plain\r\n\r\nsee attachments\r\n" + parts + "--b--\r\n");
}

TEST(MessageThumbprintsTest, AttachmentCases) {
  auto message = WithAttachments(AttachmentPart("report.pdf", "application/pdf", 100, 'r') +
                                 // 18 bytes and the CR that a part's text keeps before the delimiter
                                 AttachmentPart("a.txt", "text/plain", 18, 's'));
  QrvStringMap* table = Thumbprints(*message);
  EXPECT_NE(Get(*table, "VRunkn.0"), "<absent>");
  EXPECT_EQ(Get(*table, "VRunkn.0"), Get(*table, "ATunkn.0"));
  EXPECT_EQ(Get(*table, "plain.VRunkn.0"), "report.pdf");
  EXPECT_EQ(Get(*table, "plain.ATunkn.0"), "report.pdf");
  EXPECT_EQ(Get(*table, "VRunkn.1"), "<absent>");  // 19 bytes is too small
  EXPECT_EQ(Get(*table, "ATunkn.1"), "<absent>");
}

TEST(MessageThumbprintsTest, AtMostFiveObjectDigests) {
  std::string parts;
  for (int i = 0; i < 6; ++i) parts += AttachmentPart("doc" + std::to_string(i) + ".pdf", "application/pdf", 40, static_cast<char>('a' + i));
  auto message = WithAttachments(parts);
  QrvStringMap* table = Thumbprints(*message);
  EXPECT_EQ(Get(*table, "plain.VRunkn.4"), "doc4.pdf");
  EXPECT_EQ(Get(*table, "VRunkn.5"), "<absent>");
  EXPECT_EQ(Get(*table, "ATunkn.5"), "<absent>");
}

TEST(MessageThumbprintsTest, RawOnlyWithoutLanguageOrScriptKeys) {
  auto raw = Message("Subject: x\r\n", "zzqx 12345 qqqq 67890 wwww vvvv\r\n");
  EXPECT_NE(Get(*Thumbprints(*raw), "TTraw"), "<absent>");
  auto words = Message("Subject: x\r\n", "the cat sat on the mat with a dog and a hat today\r\n");
  QrvStringMap* table = Thumbprints(*words);
  EXPECT_NE(Get(*table, "TTen"), "<absent>");
  EXPECT_EQ(Get(*table, "TTraw"), "<absent>");
}

TEST(MessageThumbprintsTest, PhoneAndDomainIndexesFollowByteOrder) {
  auto message = Message("Subject: offer\r\n",
                         "Call 3-555-123-4567 or 2-555-123-4567 now. Visit http://www.zeta-shop.com/x and "
                         "http://alpha-shop.com/y today\r\n");
  QrvStringMap* table = Thumbprints(*message);
  EXPECT_EQ(Get(*table, "plain.NM.0"), "25551234567");
  EXPECT_EQ(Get(*table, "plain.NM.1"), "35551234567");
  EXPECT_EQ(Get(*table, "plain.DT.0"), "alpha-shop.com");
  EXPECT_EQ(Get(*table, "plain.DT.1"), "zeta-shop.com");
  QrvString obscured;
  ASSERT_TRUE(ObscureValue(QrvString("25551234567"), obscured));
  EXPECT_EQ(Get(*table, "NM.0"), obscured.CStr());
}

TEST(MessageThumbprintsTest, SecondCallReusesTheTable) {
  auto message = Message("Subject: x\r\n", "zzqx 12345 qqqq 67890 wwww vvvv\r\n");
  QrvStringMap* first = Thumbprints(*message);
  auto before = Entries(*first);
  first->Set("A", "J");
  QrvStringMap* second = Thumbprints(*message);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Entries(*second).size(), before.size() + 1);
}

}  // namespace

// The document tokenizer, token by token on the cases that show its rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analyzers/DocWords.h"
#include "analyzers/NumericMatcher.h"
#include "analyzers/UrlTemplates.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

Tokens Tokenize(const std::string& text, int mode = 0, NumericMatcher* matcher = nullptr, int32_t size = 191,
                bool skipPlainWords = false) {
  DocWords words(text.data(), static_cast<int32_t>(text.size()), matcher, mode);
  words.SkipPlainWords(skipPlainWords);
  Tokens out;
  std::vector<char> buffer(static_cast<size_t>(size));
  for (int kind = words.NextToken(buffer.data(), size); kind != END_STATE;
       kind = words.NextToken(buffer.data(), size)) {
    out.emplace_back(kind, buffer.data());
    if (out.size() > 10000) break;
  }
  EXPECT_EQ(words.NextToken(buffer.data(), size), END_STATE);  // stays ended
  return out;
}

bool Has(const Tokens& tokens, int kind, const std::string& text) {
  for (const auto& t : tokens)
    if (t.first == kind && t.second == text) return true;
  return false;
}

TEST(DocWordsTest, EmptyTextEndsAtOnce) {
  EXPECT_TRUE(Tokenize("").empty());
  DocWords words(nullptr, 0, nullptr, 0);
  char buffer[8];
  EXPECT_EQ(words.NextToken(buffer, sizeof buffer), END_STATE);
}

TEST(DocWordsTest, UrlWordTokenByToken) {
  Tokens tokens = Tokenize("Visit http://www.example.com/a/b?x=1 now");
  Tokens expected = {{WORD, "visit"},          {DOMAIN_TOP, "example.com"}, {DOMAIN_ENTIRE, "www.example.com"},
                     {DOMAIN_PREFIX, "www"},   {DOMAIN_SUFFIX, "com"},      {URL_PATH, "x=1"}};
  ASSERT_GE(tokens.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tokens[i], expected[i]) << i;
  EXPECT_EQ(tokens.back(), (std::pair<int, std::string>{WORD, "now"}));
}

TEST(DocWordsTest, BareHostIsAUrlWithoutItsWww) {
  Tokens tokens = Tokenize("see www.example.com/x today");
  EXPECT_TRUE(Has(tokens, DOMAIN_TOP, "example.com"));
  EXPECT_TRUE(Has(tokens, DOMAIN_ENTIRE, "example.com"));
}

TEST(DocWordsTest, Ports) {
  Tokens other = Tokenize("http://www.example.com:8080/index");
  EXPECT_TRUE(Has(other, URL_PATH, ":8080"));
  EXPECT_TRUE(Has(other, URL_PATH, "ns_port"));
  Tokens web = Tokenize("http://www.example.com:80/index");
  EXPECT_FALSE(Has(web, URL_PATH, "ns_port"));
}

TEST(DocWordsTest, NestedUrlGivesItsDomainTop) {
  Tokens tokens = Tokenize("http://www.redirect.com/go?url=http://other.example.org/page next");
  EXPECT_TRUE(Has(tokens, DOMAIN_TOP, "example.org"));
  // The nested host comes before the next word.
  size_t nested = 0, next = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == std::pair<int, std::string>{DOMAIN_TOP, "example.org"}) nested = i;
    if (tokens[i] == std::pair<int, std::string>{WORD, "next"}) next = i;
  }
  EXPECT_LT(nested, next);
}

// Tokens a URL word yields, whatever else comes with them.
TEST(DocWordsTest, UrlWordsYield) {
  const struct {
    const char* text;
    int kind;
    const char* token;
  } cases[] = {
      // A bare host in an earlier word does not make a later link's user an e-mail user.
      {"www.example.com/x href='www.joe@example.org'", DOMAIN_TOP, "example.org"},
      {"www.example.com/x href='www.joe@example.org'", DOMAIN_ENTIRE, "example.org"},
      // An escape belongs to the user part.
      {"http://jo%41e@www.example.com/x", DOMAIN_ENTIRE, "www.example.com"},
      {"http://jo%41e@www.example.com/x", DOMAIN_USER, "joae"},
      {"http://u%41@rds.yahoo.com/r?u=1", PUBLICWEBHOST_DOMAIN_ENTIRE, "rds.yahoo.com/r?u=1"},
  };
  LoadUrlTemplates(QrvString(""));  // the built-in templates
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(Tokenize(c.text), c.kind, c.token)) << c.text << " " << c.kind << " " << c.token;
  }
}

TEST(DocWordsTest, EmailAddress) {
  Tokens tokens = Tokenize("joe@example.com");
  Tokens expected = {{EMAILNAME, "joe"}, {DOMAIN_ENTIRE, "example.com"}, {EDOMAIN_TOP, "example.com"}, {DOMAIN_SUFFIX, "com"}};
  EXPECT_EQ(tokens, expected);
  EXPECT_FALSE(Has(Tokenize("@example.com"), EMAILNAME, ""));
}

TEST(DocWordsTest, AddressHosts) {
  EXPECT_TRUE(Has(Tokenize("http://192.168.1.1/x"), DOMAIN_ENTIRE, "internal_ip"));
  Tokens raw = Tokenize("http://8.8.8.8/x");
  EXPECT_TRUE(Has(raw, DOMAIN_PREFIX, "raw_ip"));
  Tokens hex = Tokenize("http://0x08.8.8.8/x");
  EXPECT_TRUE(Has(hex, DOMAIN_PREFIX, "raw_ip"));
  EXPECT_TRUE(Has(hex, REG_EXP, "hex_raw_ip"));
}

TEST(DocWordsTest, DollarsAndPieces) {
  Tokens dollars = Tokenize("$100");
  Tokens expectDollars = {{WORD, "dollars$$$"}, {WORD, "$100"}};
  EXPECT_EQ(dollars, expectDollars);
  Tokens stop = Tokenize("don't-Stop");
  Tokens expectStop = {{WORD, "dontstop"}, {WORD, "stop"}};
  EXPECT_EQ(stop, expectStop);
  EXPECT_TRUE(Has(Tokenize("getElementById"), WORD, "element"));
}

TEST(DocWordsTest, CommentMarkers) {
  EXPECT_TRUE(Has(Tokenize("one !--> two"), SPECIAL_TOKEN, "!-->"));
  EXPECT_FALSE(Has(Tokenize("one <!-- two"), SPECIAL_TOKEN, "<!--"));
}

// Between words, zero bytes and a '!' that starts no "!-->" are passed over; a zero byte
// or a '!' at the end ends the text.
TEST(DocWordsTest, GapsWithZeroBytesAndLoneBangs) {
  const char raw[] = "ab\0\0cd !xy!! !-->ef!\0";
  const std::string text(raw, sizeof raw - 1);
  const Tokens expected = {{WORD, "ab"}, {WORD, "cd"}, {WORD, "xy"}, {SPECIAL_TOKEN, "!-->"}, {WORD, "ef"}};
  EXPECT_EQ(expected, Tokenize(text));
  EXPECT_EQ(expected, Tokenize(text.substr(0, text.size() - 1)));
}

TEST(DocWordsTest, BuiltInPhoneRule) {
  Tokens tokens = Tokenize("call 1 415 555 1234 today");
  EXPECT_TRUE(Has(tokens, PREFIXED_TOKEN, "PHONE_FULL_415_555_1234"));
  EXPECT_TRUE(Has(tokens, PREFIXED_TOKEN, "PHONE_AREA_415"));
  EXPECT_TRUE(Has(tokens, WORD, "today"));
}

TEST(DocWordsTest, QueueLimitDropsLaterTokens) {
  std::string url = "http://www.example.com";
  for (int i = 0; i < 150; ++i) url += "/p" + std::to_string(i);
  Tokens tokens = Tokenize(url);
  EXPECT_EQ(tokens.size(), static_cast<size_t>(DocWords::kQueueSize));
}

// The buffer takes at most 190 bytes of the token; bytes dropped on the way (apostrophes
// of a WORD) do not let more of the token in.
TEST(DocWordsTest, LongTokenIsCutToTheBuffer) {
  std::string apostrophes;
  for (int i = 0; i < 100; ++i) apostrophes += "ab'";
  const struct {
    std::string text;
    size_t handedOut;
  } cases[] = {
      {std::string(300, 'a'), 190u},
      {apostrophes, 127u},  // 63 of the first 190 bytes are dropped
  };
  for (const auto& c : cases) {
    Tokens tokens = Tokenize(c.text);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].second.size(), c.handedOut);
  }
  // A prefixed token keeps its case and is cut the same way.
  const Tokens phone = Tokenize("1 415 555 1234", 0, nullptr, 10);
  ASSERT_FALSE(phone.empty());
  EXPECT_EQ((std::pair<int, std::string>{PREFIXED_TOKEN, "PHONE_FUL"}), phone[0]);
}

TEST(DocWordsTest, ModeOneTakesWhitespaceSeparatedWords) {
  Tokens tokens = Tokenize("http://www.example.com/a(b) next", 1);
  EXPECT_TRUE(Has(tokens, DOMAIN_TOP, "example.com"));
}

// Hostile shapes against the stated bounds: the scan ends by itself, every token fits the
// caller's buffer (cut to size - 1 bytes), and one URL or address word (no blank, at most
// kMaxWord bytes, beyond which a word is cut into pieces) never yields more than the queue
// holds, however many labels or path parts it carries.
TEST(DocWordsTest, HostileShapesKeepTheTokenAndQueueBounds) {
  std::string soup;
  for (int i = 0; i < 4096; ++i) soup += static_cast<char>((i * 131 + 7) % 256);
  std::string manyLabels = "http://";
  for (int i = 0; i < 40; ++i) manyLabels += "l" + std::to_string(i) + ".";
  manyLabels += "com/x";
  std::string manyParts = "http://www.example.com";
  for (int i = 0; i < 300; ++i) manyParts += "/p";
  struct Case {
    const char* name;
    std::string text;
    bool oneWord;
  };
  const Case cases[] = {
      {"byte soup", soup, false},
      {"dots only", "http://" + std::string(2000, '.') + "x", true},
      {"long mailbox", "a@" + std::string(1500, 'b') + ".com", true},
      {"label over its buffer", "http://www." + std::string(300, 'h') + ".com/x", true},
      {"more labels than kept", manyLabels, true},
      {"path parts over the queue", manyParts, true},
      {"nested URL over its buffer", "http://r.example.com/url=http://" + std::string(1500, 'n'), true},
      {"port of many digits", "http://www.example.com:" + std::string(400, '9') + "/x", true},
      {"digits as an address", "http://" + std::string(600, '1') + "/x", true},
  };
  for (const Case& c : cases) {
    for (int mode : {0, 1}) {
      for (int32_t size : {16, 191}) {
        const Tokens tokens = Tokenize(c.text, mode, nullptr, size);
        EXPECT_LE(tokens.size(), 10000u) << c.name;
        if (c.oneWord && c.text.size() <= static_cast<size_t>(DocWords::kMaxWord)) {
          EXPECT_LE(tokens.size(), static_cast<size_t>(DocWords::kQueueSize)) << c.name;
        }
        for (const auto& t : tokens) EXPECT_LT(t.second.size(), static_cast<size_t>(size)) << c.name;
      }
    }
  }
}

// Skipping plain words keeps the tokens of the kinds such a caller reads (phone numbers,
// prefixed tokens, template outputs) alike and in the same order, in both modes, over
// hand-made shapes and over every message of the shared corpus; tokens of other kinds may
// be left out. A template host whose path words fill the queue keeps its outputs dropped.
TEST(DocWordsTest, SkippingPlainWordsKeepsTheKindsReadThen) {
  LoadUrlTemplates(QrvString(""));  // the built-in templates
  auto read = [](const Tokens& tokens) {
    Tokens kept;
    for (const auto& t : tokens)
      if (t.first == PREFIXED_TOKEN || t.first == PHONE_FULL || t.first == PUBLICWEBHOST_DOMAIN_ENTIRE)
        kept.push_back(t);
    return kept;
  };
  std::string fullQueue = "http://rds.yahoo.com";
  for (int i = 0; i < 120; ++i) fullQueue += "/p" + std::to_string(i);
  std::string nearlyFull = "http://www.google.com/";
  for (int i = 0; i < 90; ++i) nearlyFull += "p" + std::to_string(i) + (i % 2 ? "/" : "?");
  const char gaps[] = "a\0b !-x !--> 1 800 555 0199 q!";
  std::vector<std::string> texts = {
      "see http://rds.yahoo.com/r?u=1 and www.google.com/search?q=a+b or ad.doubleclick.net/x "
      "http://u%41@rds.yahoo.com/r?u=1 mailto:ann@google.com http://10.1.2.3/x http://.../x",
      fullQueue + " " + nearlyFull + " http://rds.yahoo.com/r?u=2",
      // plain words longer than a word's limit, zero bytes and marks between the words
      std::string(2050, 'q') + " call 1 415 555 1234 " + std::string(gaps, sizeof gaps - 1),
      // names made by the decoding; bytes marked after it: '$', a broken escape, a control
      // byte (mode 1)
      "http://rds.yah%6Fo.com/r?u=1 http://www.google&#46;com/x http://x.example.net/&#46;",
      "http://www.google.com/pay$now?x=1 http://rds.yahoo.com/%zzab http://www.google.com/a\x01b%01c",
      "call 1 415 555 1234 today, getElementById don't-Stop $5 F R E E",
      "see www.example.com or http://a.example.org:8080/p/q?x=1 and mail bob@example.net",
      "mailto:ann@example.com cid:part1 href='www.example.biz' 10.1.2.3 s-p-a-c-e-d",
      "W I N N E R  c a l l  n o w 555-123-4567 <!-- x !--> example.info",
      // '.', ':' and '@' that trimming removes, or that stay only as a first '@'
      "done. said: @home me@ (a.b) [c:d] e@f 'quote.' ..www.x.com.. @@x.net: @.",
      // a word cut at its limit, with a host behind the cut
      std::string(1100, 'w') + ".example.com " + std::string(1023, 'v') + ":x.org",
  };
  ASSERT_FALSE(read(Tokenize(texts[0])).empty());  // the templates give outputs at all
  const std::filesystem::path corpus = std::filesystem::path(QRV_SHARED_DIR) / "corpus";
  if (std::filesystem::is_directory(corpus))
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      std::ifstream in(entry.path(), std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  for (const std::string& text : texts)
    for (int mode : {0, 1}) {
      SCOPED_TRACE(text.substr(0, 60));
      const Tokens all = Tokenize(text, mode);
      const Tokens skipped = Tokenize(text, mode, nullptr, 191, true);
      EXPECT_EQ(read(skipped), read(all));
      EXPECT_LE(skipped.size(), all.size());
    }
}

// Texts of 1 KB or more remember the tokens of their URL and address words. Each repetition
// of a block of such words must come out exactly as the block does alone (a short text,
// analysed word by word): with a comment marker queued before a word, a word that fills the
// queue, a nested URL, template outputs, and in both modes and skip settings.
TEST(DocWordsTest, RepeatedWordsOfALongTextComeOutAsTheFirstTime) {
  LoadUrlTemplates(QrvString(""));  // the built-in templates
  std::string fullQueue = "http://www.example.com";
  for (int i = 0; i < 120; ++i) fullQueue += "/p" + std::to_string(i);
  const std::string block =
      "see http://jo%41e@www.example.com:8080/a/b?x=1 and http://u%41@rds.yahoo.com/r?u=1 "
      "mailto:ann@example.com cid:part1 href='www.example.biz' 10.1.2.3 bob@mail.example.org "
      "!--> www.example.info/x http://www.redirect.com/go?url=http://other.example.org/page " +
      fullQueue + " http://8.8.8.8/x www.joe@example.net regards everyone\n";
  ASSERT_LT(block.size(), 1024u);
  std::string text;
  int copies = 0;
  for (; text.size() < 3000; ++copies) text += block;
  for (int mode : {0, 1})
    for (bool skip : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (skip ? " skip" : ""));
      const Tokens once = Tokenize(block, mode, nullptr, 191, skip);
      Tokens expected;
      for (int i = 0; i < copies; ++i) expected.insert(expected.end(), once.begin(), once.end());
      EXPECT_EQ(Tokenize(text, mode, nullptr, 191, skip), expected);
    }

  // Blocks of the same words in drawn orders: a word's tokens do not depend on its
  // neighbours, whether it is met first or again.
  const std::vector<std::string> vocabulary = {
      "http://jo%41e@www.example.com:8080/a/b?x=1", "http://u%41@rds.yahoo.com/r?u=1",
      "mailto:ann@example.com", "cid:part1", "href='www.example.biz'", "10.1.2.3",
      "bob@mail.example.org", "!-->", "www.example.info/x", "http://8.8.8.8/x",
      "http://www.redirect.com/go?url=http://other.example.org/page", "www.joe@example.net",
      "getElementById", "don't-Stop", "$5", "F R E E", "example.com", "a.b", "x:y", "@home",
      "http://www.google.com/search?q=a+b", "https://login.example.co.uk/", fullQueue};
  std::mt19937 draw(18);
  std::string drawn;
  Tokens expected;
  while (drawn.size() < 8000) {
    std::string next;
    for (int n = 0; n < 8; ++n) next += vocabulary[draw() % vocabulary.size()] + " ";
    next += "regards everyone\n";
    const Tokens alone = Tokenize(next, 0, nullptr, 191, false);
    expected.insert(expected.end(), alone.begin(), alone.end());
    drawn += next;
  }
  EXPECT_EQ(Tokenize(drawn, 0, nullptr, 191, false), expected);
}

// The template outputs of one text stop at kMaxTemplateOutputs also when the same link
// repeats and its tokens are remembered.
TEST(DocWordsTest, TemplateLimitHoldsForRepeatedLinks) {
  LoadUrlTemplates(QrvString(""));
  const std::string link = "http://rds.yahoo.com/r?u=1";
  const Tokens once = Tokenize(link);
  std::string text;
  const int copies = 150;
  for (int i = 0; i < copies; ++i) text += link + " ";
  Tokens expected;
  int outputs = 0;
  for (int i = 0; i < copies; ++i)
    for (const auto& t : once) {
      if (t.first == PUBLICWEBHOST_DOMAIN_ENTIRE && outputs++ >= kMaxTemplateOutputs) continue;
      expected.push_back(t);
    }
  ASSERT_GT(outputs, kMaxTemplateOutputs);  // the link gives template outputs at all
  EXPECT_EQ(Tokenize(text), expected);
}

// Reset starts over as a new tokenizer would: the template limit counts from zero again,
// and what was remembered from the earlier text changes no token of the next one.
TEST(DocWordsTest, ResetStartsOver) {
  LoadUrlTemplates(QrvString(""));
  std::string first;
  for (int i = 0; i < 150; ++i) first += "http://rds.yahoo.com/r?u=1 www.example.com/x ";
  const std::string second = first.substr(0, 1200) + " http://www.example.com:8080/y";
  const std::string third = "call http://rds.yahoo.com/r?u=1 now";
  DocWords words(first.data(), static_cast<int32_t>(first.size()), nullptr, 0);
  char buffer[191];
  while (words.NextToken(buffer, sizeof buffer) != END_STATE) {
  }
  for (const std::string* next : std::vector<const std::string*>{&second, &third, &first}) {
    words.Reset(next->data(), static_cast<int32_t>(next->size()), nullptr, 1);
    Tokens tokens;
    for (int kind = words.NextToken(buffer, sizeof buffer); kind != END_STATE;
         kind = words.NextToken(buffer, sizeof buffer))
      tokens.emplace_back(kind, buffer);
    EXPECT_EQ(tokens, Tokenize(*next, 1)) << next->substr(0, 40);
  }
}

// PeekKind tells the kind NextToken hands out next without taking it; a token passed over
// with a null buffer is gone all the same, and the end stays the end.
TEST(DocWordsTest, PeekKindShowsTheNextTokenWithoutTakingIt) {
  const std::string text = "call 1 415 555 1234 or see http://www.example.com:8080/a?b=c getElementById";
  const Tokens all = Tokenize(text);
  ASSERT_GE(all.size(), 4u);
  DocWords words(text.data(), static_cast<int32_t>(text.size()), nullptr, 0);
  char buffer[191];
  Tokens kept;
  for (size_t i = 0; i < all.size(); ++i) {
    const int kind = words.PeekKind();
    ASSERT_EQ(kind, all[i].first) << i;
    EXPECT_EQ(words.PeekKind(), kind);  // peeking twice takes nothing
    if (i % 2 == 0) {
      EXPECT_EQ(words.NextToken(buffer, sizeof buffer), kind);
      kept.emplace_back(kind, buffer);
    } else {
      EXPECT_EQ(words.NextToken(nullptr, 0), kind);
    }
  }
  EXPECT_EQ(words.PeekKind(), END_STATE);
  EXPECT_EQ(words.NextToken(buffer, sizeof buffer), END_STATE);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], all[2 * i]);
}

}  // namespace

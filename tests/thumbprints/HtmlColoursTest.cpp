// Colour values of attributes and styles, colour closeness and the colour stack.
#include "thumbprints/HtmlColours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "thumbprints/HtmlColourStack.h"

namespace {

constexpr int64_t kNone = -1;

int64_t Parse(const char* text) {
  uint32_t c = 0;
  return ParseColourValue(text, static_cast<int32_t>(strlen(text)), &c) ? c : kNone;
}

int64_t Scan(const char* text, const char* keyword) {
  uint32_t c = 0;
  const int32_t at = static_cast<int32_t>(strstr(text, keyword) - text);
  return ScanStyleColour(text, static_cast<int32_t>(strlen(text)), at, &c) ? c : kNone;
}

TEST(HtmlColoursTest, ParseColourValue) {
  struct Case {
    const char* text;
    int64_t colour;
  } cases[] = {
      {"red", 0xFF0000},          // three letters: tried as digits, then as a name
      {"White", 0xFFFFFF},
      {"LightGrey", 0xD3D3D3},
      {"lightgray", 0x000000},    // no such name here; nine non-digits count as 0
      {"aliceblue", 0xA00CEB},    // left out of the names: its hex digits count
      {"#fff", 0xFFFFFF},
      {"#abc", 0xAABBCC},
      {"#fefefe", 0xFEFEFE},
      {"fefefe", 0xFEFEFE},
      {"#12345678", 0x123456},    // further bytes ignored
      {"#12x456", 0x120456},      // a stray byte counts as 0 once the name lookup failed
      {"#ff", kNone},             // too short for digits, not a name
      {"#", kNone},
      {"rgb(255,0,0)", 0xFF0000},
      {"rgb(100%, 50%, 0%)", 0xFF7F00},
      {"rgb(300,-5,7)", 0xFF0007},  // clamped
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.colour) << c.text;
}

TEST(HtmlColoursTest, ScanStyleColour) {
  struct Case {
    const char* text;
    const char* keyword;
    int64_t colour;
  } cases[] = {
      {"color:red", "color", 0xFF0000},
      {"color: #00ff00;", "color", 0x00FF00},
      {"color:#0f0", "color", 0x00FF00},
      {"color:rgb(0, 0, 255)", "color", 0x0000FF},
      {"color:red;background:#fff", "color", 0xFF0000},  // the name comes before the '#'
      {"background:#fff;color:red", "background", 0xFFFFFF},
      {"color:#12", "color", kNone},
      {"color:#1234", "color", kNone},
      {"color:inherit", "color", kNone},
      {"color:", "color", kNone},
      {"color=white>", "color", 0xFFFFFF},
      {"colorgb(1,2,3)", "color", 0x010203},         // rgb( starting in the keyword's letters
      {"color:#1234567", "color", kNone},             // seven digits are too many
      {"color:#abc;", "color", 0xAABBCC},
      {"color: red rgb(1,2,3) #fff", "color", 0xFF0000},
      {"color:#", "color", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text, c.keyword), c.colour) << c.text;
}

TEST(HtmlColoursTest, ColoursClose) {
  struct Case {
    uint32_t c1, c2;
    bool close;
  } cases[] = {
      {0xFFFFFF, 0xFFFFFF, true},
      {0xFFFFFF, 0xFEFEFE, true},
      {0x000000, 0x101010, true},   // distance 2,303
      {0x000000, 0x141414, false},  // distance 3,597
      {0xFFFFFF, 0xFF0000, false},
      {0x0000FF, 0x0000E6, true},   // a step of 25 in blue is close ...
      {0x00FF00, 0x00E600, false},  // ... the same step in green is not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColoursClose(c.c1, c.c2), c.close) << std::hex << c.c1 << " " << c.c2;
    EXPECT_EQ(ColoursClose(c.c2, c.c1), c.close) << std::hex << c.c2 << " " << c.c1;
  }
}

TEST(HtmlColourStackTest, PopsBackToTheNearestEntryOfAName) {
  HtmlColourStack stack;
  EXPECT_EQ(stack.TopForeground(), kDefaultForeground);
  EXPECT_EQ(stack.TopBackground(), kDefaultBackground);
  stack.Push("a", 1, 2);
  stack.Push("b", 3, 4);
  stack.Push("a", 5, 6);
  stack.Push("c", 7, 8);
  EXPECT_EQ(stack.FindNearest("a"), 2);
  stack.PopBackTo("a");
  EXPECT_EQ(stack.Depth(), 2);
  EXPECT_EQ(stack.TopForeground(), 3u);
  EXPECT_EQ(stack.FindNearest("a"), 0);
  EXPECT_EQ(stack.FindNearest("c"), -1);
  stack.PopBackTo("zz");
  EXPECT_EQ(stack.Depth(), 2);
  stack.PopParagraph();  // "b" is no block element
  EXPECT_EQ(stack.Depth(), 1);
  stack.Push("div", 0, 0);
  stack.PopParagraph();  // a block element stays
  EXPECT_EQ(stack.Depth(), 2);
  stack.Push("averyveryverylongname", 9, 9);
  EXPECT_STREQ(stack.NameAt(2), "averyveryverylo");
  EXPECT_EQ(stack.FindNearest("averyveryverylo"), 2);
  stack.Clear();
  EXPECT_EQ(stack.Depth(), 0);
  EXPECT_EQ(stack.FindNearest("a"), -1);
}

// The stack against a plain list searched from the top, over many more names than the
// index starts with (it grows several times), names longer than an entry keeps, pops of
// every kind and a Clear in the middle: the index must always name the nearest entry.
TEST(HtmlColourStackTest, AgreesWithAPlainListOverManyNames) {
  struct Entry {
    std::string name;
    uint32_t fg;
  };
  std::vector<std::string> names = {"p", "div", "td", "table", "font", ""};
  for (int i = 0; i < 3000; ++i) names.push_back("n" + std::to_string(i));
  for (int i = 0; i < 20; ++i) names.push_back("averyveryverylongname" + std::to_string(i));  // all cut alike
  auto cut = [](const std::string& name) { return name.substr(0, kMaxStackName); };
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };

  HtmlColourStack stack;
  std::vector<Entry> model;
  auto nearest = [&model](const std::string& name) {
    for (size_t i = model.size(); i-- > 0;)
      if (model[i].name == name) return static_cast<int32_t>(i);
    return -1;
  };
  for (int step = 0; step < 60000; ++step) {
    const std::string& name = names[pick(names.size())];
    const int op = static_cast<int>(pick(10));
    if (step == 30000) {
      stack.Clear();
      model.clear();
    } else if (op < 6) {
      stack.Push(name.c_str(), static_cast<uint32_t>(step), 0);
      model.push_back({cut(name), static_cast<uint32_t>(step)});
    } else if (op < 8) {
      stack.PopBackTo(cut(name).c_str());
      const int32_t at = nearest(cut(name));
      if (at >= 0) model.resize(static_cast<size_t>(at));
    } else if (op < 9) {
      stack.PopParagraph();
      if (!model.empty() && !stack.IsBlockElement(model.back().name.c_str())) model.pop_back();
    } else if (!model.empty()) {
      const auto at = static_cast<int32_t>(pick(model.size()));
      stack.PopTo(at);
      model.resize(static_cast<size_t>(at));
    }
    ASSERT_EQ(stack.Depth(), static_cast<int32_t>(model.size())) << "step " << step;
    ASSERT_EQ(stack.TopForeground(), model.empty() ? kDefaultForeground : model.back().fg);
    const std::string probe = cut(names[pick(names.size())]);
    ASSERT_EQ(stack.FindNearest(probe.c_str()), nearest(probe)) << probe << " at step " << step;
    if (!model.empty()) {
      ASSERT_EQ(stack.NameAt(stack.Depth() - 1), model.back().name);
    }
  }
  EXPECT_EQ(stack.FindNearest(names.back().c_str()), -1);  // a name longer than any entry's
}

}  // namespace

/*
 * Tests QrvXmlParserEx, a parser that reports each element through overridable callbacks. Recorder
 * logs those callbacks, and TraceCapture collects trace lines through QrvSetTraceSink. The cases
 * check the order of the callbacks, the paths and depths handed to them, errors that appear only
 * as trace lines, the nesting limit, file parsing at several sizes, and the xmlTag attribute
 * readers and ParseBool.
 */
#include "model/QrvXmlParserEx.h"

#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/QrvTrace.h"
#include "../TestTempDir.h"

namespace {

// Records every call of the four operations.
class Recorder : public QrvXmlParserEx {
 public:
  std::vector<std::string> events;
  std::vector<int> depths;
  // Receives the element's gathered text with its name; the log shows that this call comes after
  // the children end and before the element's own end.
  void elementText(xmlTag* tag) override {
    events.push_back("text " + std::string(tag->name.CStr()) + " [" + tag->text.CStr() + "]");
  }
  // Receives the slash-joined path from the document element down, along with the depth counted
  // from 1.
  void beginElement(xmlTag* tag) override {
    events.push_back("begin " + std::string(tag->path.CStr()));
    depths.push_back(tag->depth);
  }
  void endElement(xmlTag* tag) override { events.push_back("end " + std::string(tag->name.CStr())); }
};

// Collects trace lines while alive.
struct TraceCapture {
  std::vector<std::pair<int, std::string>> lines;
  TraceCapture() {
    // The lambda captures nothing and reaches this object through the user pointer; the destructor
    // clears the sink so that no line lands in a destroyed capture.
    QrvSetTraceSink([](int level, const char* line, void* user) {
      static_cast<TraceCapture*>(user)->lines.emplace_back(level, line);
    }, this);
  }
  ~TraceCapture() { QrvSetTraceSink(nullptr, nullptr); }
  bool Has(int level, const std::string& text) const {
    for (const auto& l : lines)
      if (l.first == level && l.second.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(QrvXmlParserEx, PathsDepthsTextsAndOrder) {
  Recorder r;
  r.parse(QrvString("<config><addrbk a=\"1\"> x <e/>y</addrbk></config>"));
  // The text around the child, " x " and then "y", is joined into one text call for addrbk, and
  // the empty e element gets no text call.
  EXPECT_EQ(r.events, (std::vector<std::string>{"begin /config", "begin /config/addrbk",
                                                "begin /config/addrbk/e", "end e",
                                                "text addrbk [ x y]", "end addrbk", "end config"}));
  EXPECT_EQ(r.depths, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.OpenElementCount(), 0);
}

TEST(QrvXmlParserEx, MalformedDocumentsAreTracedNotReturned) {
  TraceCapture trace;
  Recorder r;
  r.parse(QrvString("<a><b></a>"));
  EXPECT_EQ(r.events, (std::vector<std::string>{"begin /a", "begin /a/b"}));
  // parse returns nothing, so the only signs of the error are the trace and the elements left
  // open; the next parse resets that count, as the empty parse below shows.
  EXPECT_EQ(r.OpenElementCount(), 2);  // left open until the next parse
  EXPECT_TRUE(trace.Has(kTraceError, "[mismatched tag]"));
#ifndef _WIN32
  EXPECT_TRUE(trace.Has(kTraceError, "Parse error line: 1  column: 8  -- [mismatched tag]"));
#endif

  r.events.clear();
  // Empty input is also an error and is reported as no element found.
  r.parse("", 0);
  EXPECT_EQ(r.OpenElementCount(), 0);
  EXPECT_TRUE(trace.Has(kTraceError, "[no element found]"));
  r.parse(QrvString("<?xml version=\"1.0\" encoding=\"x-unknown\"?><a/>"));
  EXPECT_TRUE(trace.Has(kTraceError, "[unknown encoding]"));
  // Progress lines are traced alongside the errors.
  EXPECT_TRUE(trace.Has(kTraceProgress, "XmlParser() ..."));
  EXPECT_TRUE(trace.Has(kTraceProgress, "parse() ..."));
}

TEST(QrvXmlParserEx, DeepNestingStopsTheParse) {
  TraceCapture trace;
  std::string doc;
  for (int i = 0; i < 5000; ++i) doc += "<a>";
  Recorder r;
  r.parse(doc.data(), static_cast<int32_t>(doc.size()));
  // 5,000 opening tags would pass the limit, so parsing stops with at most 256 elements open and
  // an error trace.
  EXPECT_LE(r.OpenElementCount(), 256);
  EXPECT_TRUE(trace.Has(kTraceError, "nested deeper"));
}

class FileParse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
  }
  // A document of exactly size bytes: one element padded with blanks.
  FILE* Write(size_t size) {
    m_path = m_dir + "/doc.xml";
    std::string doc = "<r a=\"1\">";
    // The start tag takes 9 bytes and the end tag 4, so a size of 100 gets 87 blanks, and any size
    // must be at least 13.
    doc += std::string(size - doc.size() - 4, ' ');
    doc += "</r>";
    FILE* f = std::fopen(m_path.c_str(), "wb");
    std::fwrite(doc.data(), 1, doc.size(), f);
    std::fclose(f);
    // Returns the file reopened for reading, and the caller must close it.
    return std::fopen(m_path.c_str(), "rb");
  }
  TestTempDir m_temp{"qrv_xmlparser"};
  std::string m_dir, m_path;
};

TEST_F(FileParse, BlockBoundaries) {
  // The sizes sit on both sides of 16,384 bytes and well beyond it, so the document ends at, just
  // past and far past that length.
  for (size_t size : {100u, 16384u, 16385u, 40000u}) {
    TraceCapture trace;
    Recorder r;
    FILE* f = Write(size);
    ASSERT_NE(f, nullptr);
    r.parse(m_path.c_str(), f);
    EXPECT_EQ(std::ftell(f), static_cast<long>(size)) << size;  // read to the end, left open
    std::fclose(f);
    // Begin r, text r and end r make three events whatever the size.
    EXPECT_EQ(r.events.size(), 3u) << size;
    EXPECT_FALSE(trace.Has(kTraceError, "Parse error")) << size;
  }
}

TEST_F(FileParse, ErrorTraceNamesTheFile) {
  TraceCapture trace;
  m_path = m_dir + "/bad.xml";
  FILE* f = std::fopen(m_path.c_str(), "wb");
  std::fputs("<a>", f);
  std::fclose(f);
  Recorder r;
  f = std::fopen(m_path.c_str(), "rb");
  r.parse(m_path.c_str(), f);
  std::rewind(f);
  // With a null file name the trace says file==NULL instead of naming the file; the rewound file
  // is parsed again.
  r.parse(nullptr, f);
  std::fclose(f);
  EXPECT_TRUE(trace.Has(kTraceError, "Parse error in file [" + m_path + "], line: 1"));
  EXPECT_TRUE(trace.Has(kTraceError, "Parse error file==NULL line: 1"));
}

TEST(XmlTag, AttributeReaders) {
  xmlTag tag;
  tag.attributes = {{"n", "42abc"}, {"w", "abc"}, {"e", ""}, {"y", "YES"}, {"z", "0"},
                    {"two", "2"}, {"neg", " -7"}, {"big", "99999999999"}};
  EXPECT_STREQ(tag.getAttr("w", nullptr), "abc");
  EXPECT_EQ(tag.getAttr("missing", nullptr), nullptr);
  // A missing or empty attribute returns the fallback; otherwise the leading digits are read, so
  // 42abc gives 42 and a value without digits gives 0.
  EXPECT_EQ(tag.getAttrInt("missing", 5), 5);
  EXPECT_EQ(tag.getAttrInt("e", 5), 5);
  EXPECT_EQ(tag.getAttrInt("n", 5), 42);
  EXPECT_EQ(tag.getAttrInt("w", 5), 0);
  // A leading blank and a minus sign are accepted.
  EXPECT_EQ(tag.getAttrInt("neg", 5), -7);
  EXPECT_EQ(tag.getAttrInt("big", 5), INT32_MAX);  // saturates instead of overflowing
  EXPECT_TRUE(tag.getAttrBool("y", false));
  EXPECT_FALSE(tag.getAttrBool("z", true));
  EXPECT_FALSE(tag.getAttrBool("e", true));  // empty reads as 0, not the fallback
  // "2" makes ParseBool fail, so getAttrBool returns the fallback either way, while an empty value
  // parses as false.
  EXPECT_TRUE(tag.getAttrBool("two", true));
  EXPECT_FALSE(tag.getAttrBool("two", false));
  EXPECT_TRUE(tag.getAttrBool("missing", true));
}

TEST(ParseBool, Rule) {
  struct Case { const char* in; bool ok; bool value; } cases[] = {
      {"true", true, true}, {"Yes", true, true},  {"1", true, true},   {" 1x", true, true},
      {"FALSE", true, false}, {"no", true, false}, {"0", true, false}, {"", true, false},
      {"maybe", true, false}, {"2", false, false}, {"-1", false, false}};
  for (const auto& c : cases) {
    bool out = !c.value;
    bool initial = out;
    EXPECT_EQ(ParseBool(c.in, &out), c.ok) << c.in;
    // On failure the output keeps its initial value, which is the opposite of c.value so that any
    // write would show.
    EXPECT_EQ(out, c.ok ? c.value : initial) << c.in;
  }
  bool out = true;
  // A null input or a null output makes the call fail.
  EXPECT_FALSE(ParseBool(nullptr, &out));
  EXPECT_FALSE(ParseBool("true", nullptr));
}

}  // namespace

#include "analyzers/UrlTemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../TestTempDir.h"
#include "analyzers/AnalyzerDataFiles.h"
#include "analyzers/DataFileSources.h"
#include "analyzers/UrlText.h"

namespace {

class UrlTemplatesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
  }
  void TearDown() override {
    LoadUrlTemplates(QrvString(""));  // leave the built-in table behind
  }
  TestTempDir m_temp{"qrv_templates"};

  // Loads a file made of the given <url .../> records.
  int32_t LoadRecords(const std::string& records) {
    const std::string path = m_dir + "/t.xml";
    std::ofstream(path) << "<?xml version='1.0'?><extended_url_data>" << records
                        << "</extended_url_data>";
    return LoadUrlTemplates(QrvString(path.c_str()));
  }

  std::string m_dir;
};

std::vector<std::string> Apply(const char* urlText) {
  QrvStringVector outputs;
  const int32_t added = ApplyUrlTemplates(QrvString(urlText), outputs);
  EXPECT_EQ(outputs.Count(), added);
  std::vector<std::string> out;
  for (int32_t i = 0; i < outputs.Count(); ++i) out.emplace_back(outputs.At(i)->CStr());
  return out;
}

using Outputs = std::vector<std::string>;

TEST_F(UrlTemplatesTest, BuiltInDefaultForPortalsAndRedirectors) {
  EXPECT_EQ(6, LoadUrlTemplates(QrvString((m_dir + "/missing.xml").c_str())));
  EXPECT_EQ(Outputs{"google.com/maps?q=1&x=2"}, Apply("maps.google.com/maps?q=1&x=2#frag"));
  EXPECT_EQ(Outputs{"google.com/?"}, Apply("maps.google.com"));
  EXPECT_EQ(Outputs{"google.com/?"}, Apply("google.com"));
  EXPECT_EQ(Outputs{"ad.doubleclick.net/clk;1;2?"}, Apply("ad.doubleclick.net/clk;1;2"));
  // Every whole-label suffix is tried, shortest first.
  EXPECT_EQ((Outputs{"yahoo.com/r?u=1", "rds.yahoo.com/r?u=1"}), Apply("rds.yahoo.com/r?u=1"));
  // Exact, case-sensitive, whole labels only.
  EXPECT_EQ(Outputs{}, Apply("MAPS.GOOGLE.COM/maps"));
  EXPECT_EQ(Outputs{}, Apply("xgclick.linksynergy.com/fs-bin"));
  EXPECT_EQ(Outputs{}, Apply("notgoogle.com/x"));
  // Texts that do not split produce nothing.
  EXPECT_EQ(Outputs{}, Apply("www.google.com?x=/y"));
  EXPECT_EQ(Outputs{}, Apply("www.google.com/a#b?c"));
  EXPECT_EQ(Outputs{}, Apply(""));
}

// A name is matched label by label, the labels trimmed of blanks: a host whose text holds
// the name only with blanks around its dots still matches, one that merely contains the
// name's text does not.
TEST_F(UrlTemplatesTest, NamesMatchWholeTrimmedLabels) {
  ASSERT_EQ(1, LoadRecords("<url domain_lookup=\"ex.com\" fqdn_regex=\"(.*)\" path_regex=\"(.*)\""
                           " query_fields=\"*\" tp_template=\"%{fqdn[1]}|%{path[1]}\"/>"));
  const struct {
    const char* url;
    Outputs expected;
  } cases[] = {
      {"ex.com/p", {"ex.com|p"}},
      {"a.b.ex.com/p", {"a.b.ex.com|p"}},
      {"ex .com/p", {"ex .com|p"}},
      {"a. ex.\tcom/p", {"a. ex.\tcom|p"}},
      {"xex.com/p", {}},
      {"ex.com.au/p", {}},
      {"ex.co/p", {}},
      {"other.net/ex.com", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Apply(c.url)) << c.url;
}

// Names are looked for at the dots of a text; a name without a dot is found all the same,
// beside dotted ones, and a text ending in a dot holds no name.
TEST_F(UrlTemplatesTest, NamesWithoutADotMatchToo) {
  const std::string record = " fqdn_regex=\"(.*)\" path_regex=\"(.*)\" query_fields=\"*\" tp_template=\"%{fqdn[1]}|%{path[1]}\"/>";
  ASSERT_EQ(1, LoadRecords("<url domain_lookup=\"ex.com\"" + record));
  EXPECT_EQ(Outputs{}, Apply("ex."));
  EXPECT_EQ(Outputs{"a.ex.com|p"}, Apply("a.ex.com/p"));
  ASSERT_EQ(2, LoadRecords("<url domain_lookup=\"ex.com\"" + record + "<url domain_lookup=\"localhost\"" + record));
  EXPECT_EQ(Outputs{"localhost|x"}, Apply("localhost/x"));
  EXPECT_EQ(Outputs{"a.ex.com|p"}, Apply("a.ex.com/p"));
  EXPECT_EQ(Outputs{}, Apply("ex.co/p"));
}

TEST_F(UrlTemplatesTest, FileWithoutRecordsFallsBackToBuiltIn) {
  EXPECT_EQ(6, LoadRecords(""));
  EXPECT_EQ(Outputs{"google.com/?"}, Apply("www.google.com"));
}

TEST_F(UrlTemplatesTest, RecordsSkippedAndReplaced) {
  const std::string records =
      "<url domain_lookup='x' fqdn_regex='(x)' path_regex='(.*)' query_fields='*' tp_template='a'/>"
      "<url domain_lookup='empty.com' tp_template='b'/>"
      "<url domain_lookup='bad.com' fqdn_regex='(bad' path_regex='(.*)' query_fields='*' tp_template='c'/>"
      "<url domain_lookup='same.com' fqdn_regex='(same\\.com)' path_regex='(.*)' query_fields='*' tp_template='first'/>"
      "<rec domain_lookup='same.com' fqdn_regex='(same\\.com)' path_regex='(.*)' query_fields='*' tp_template='second'/>"
      "<url domain_lookup='nogroup.com' fqdn_regex='nogroup' path_regex='(.*)' query_fields='*' tp_template='d'/>"
      "<url domain_lookup='nopath.com' fqdn_regex='(nopath\\.com)' query_fields='*' tp_template='e'/>";
  EXPECT_EQ(3, LoadRecords(records));
  EXPECT_EQ(Outputs{"second"}, Apply("same.com/p"));
  EXPECT_EQ(Outputs{}, Apply("bad.com/p"));
  EXPECT_EQ(Outputs{}, Apply("nogroup.com/p"));   // no capture group in the host expression
  EXPECT_EQ(Outputs{}, Apply("nopath.com/p"));    // an empty path expression has no group
  // The built-in records are gone once a file was read.
  EXPECT_EQ(Outputs{}, Apply("www.google.com"));
}

TEST_F(UrlTemplatesTest, QueryFieldRequirements) {
  LoadRecords(
      "<url domain_lookup='both.com' fqdn_regex='(both\\.com)' path_regex='(.*)'"
      " query_fields='sid, id' tp_template='%{fqdn[1]}?id=%{query[id]}&amp;sid=%{query[sid]}'/>"
      "<url domain_lookup='star.com' fqdn_regex='(star\\.com)' path_regex='(.*)'"
      " query_fields='id,*' tp_template='%{query[id]}|%{query[*]}'/>");
  EXPECT_EQ(Outputs{"both.com?id=1&sid=2"}, Apply("both.com/p?sid=2&x=0&id=1"));
  EXPECT_EQ(Outputs{}, Apply("both.com/p?id=1"));
  EXPECT_EQ(Outputs{}, Apply("both.com/p"));
  EXPECT_EQ(Outputs{"|"}, Apply("star.com/p"));  // "*" sorts first: no check
  EXPECT_EQ(Outputs{"7|id=7&q"}, Apply("star.com/p?id=7&q"));
}

TEST_F(UrlTemplatesTest, PlaceholderExpansion) {
  LoadRecords(
      "<url domain_lookup='example.com' fqdn_regex='(.*\\.)?(example\\.com)'"
      " path_regex='([a-z]+)/([0-9]+)?' query_fields='*'"
      " tp_template='[%{fqdn[1]}][%{fqdn[3]}][%{fqdn[x]}][%{fqdn[-1]}][%{path[2]}][%{other}]"
      "[%{query[a]}][%{query[zz]}][%{fqdn[2]}%{fqdn[2]}] tail %{unclosed'/>");
  EXPECT_EQ(Outputs{"[www.][][][][42][][1][][example.comexample.com] tail %{unclosed"},
            Apply("www.example.com/abc/42?a=1"));
  // A group that did not take part is empty.
  EXPECT_EQ(Outputs{"[][][][][][][][][example.comexample.com] tail %{unclosed"},
            Apply("example.com/abc/"));
}

// Each placeholder is replaced everywhere in turn, in the order of first appearance, so a
// value holding a later placeholder's text is expanded too, and one holding an earlier
// one's is not.
TEST_F(UrlTemplatesTest, PlaceholdersAreReplacedOneAfterAnother) {
  const struct {
    const char* tpl;
    const char* url;
    const char* output;
  } cases[] = {
      {"%{path[1]}|%{query[*]}", "example.com/%{query[*]}?x=1", "x=1|x=1"},
      {"[%{query[b]}|%{query[a]}]", "example.com/p?a=1&b=%{query[a]}", "[1|1]"},
      {"[%{query[b]}|%{query[a]}]", "example.com/p?a=%{query[b]}&b=2", "[2|%{query[b]}]"},
      {"%{query[a]}%{query[a]}", "example.com/p?a=%{query[a]}", "%{query[a]}%{query[a]}"},
  };
  for (const auto& c : cases) {
    LoadRecords(std::string("<url domain_lookup='example.com' fqdn_regex='(example\\.com)'"
                            " path_regex='(.*)' query_fields='*' tp_template='") +
                c.tpl + "'/>");
    EXPECT_EQ(Outputs{c.output}, Apply(c.url)) << c.tpl << " " << c.url;
  }
}

// Values that nest placeholders multiply the text; the expansion is cut.
TEST_F(UrlTemplatesTest, NestedExpansionIsCut) {
  LoadRecords(
      "<url domain_lookup='example.com' fqdn_regex='(example\\.com)' path_regex='(.*)'"
      " query_fields='*' tp_template='%{path[1]}%{query[a]}%{query[b]}'/>");
  std::string url = "example.com/";
  for (int i = 0; i < 60; ++i) url += "%{query[a]}";
  url += "?a=";
  for (int i = 0; i < 60; ++i) url += "%{query[b]}";
  url += "&b=" + std::string(500, 'v');
  const Outputs outputs = Apply(url.c_str());
  ASSERT_EQ(1u, outputs.size());
  EXPECT_EQ(64u * 1024u, outputs[0].size());
  EXPECT_EQ(std::string(200, 'v'), outputs[0].substr(0, 200));
}

TEST_F(UrlTemplatesTest, AtMostOneHundredOutputsPerTokenizer) {
  LoadUrlTemplates(QrvString(""));
  QrvStringVector outputs;
  int32_t total = 0;
  for (int i = 0; i < 60; ++i) total += ApplyUrlTemplates(QrvString("rds.yahoo.com/x"), outputs);
  EXPECT_EQ(kMaxTemplateOutputs, total);
  EXPECT_EQ(kMaxTemplateOutputs, outputs.Count());
  EXPECT_EQ(0, ApplyUrlTemplates(QrvString("www.google.com/x"), outputs));
}

// The test before marking: whenever a text marked with '!' or '~' gives outputs, the text
// as it was before is let through; a text without a name is not. A name holding a mark
// lets every text through.
TEST_F(UrlTemplatesTest, UnmarkedTextMayMatchWhereTheMarkedOneDoes) {
  LoadUrlTemplates(QrvString(""));
  const struct {
    std::string unmarked, marked;
  } pairs[] = {
      {"www.google.com/pay$now?x=1", "www.google.com/pay!now?x=1"},
      {"www.google.com/a\x01b", "www.google.com/a~b"},  // labels before, whole name after
      {"rds.yahoo.com/\x7f", "rds.yahoo.com/~"},
  };
  for (const auto& p : pairs) {
    ASSERT_FALSE(Apply(p.marked.c_str()).empty()) << p.marked;
    EXPECT_TRUE(MayMatchAUrlTemplate(p.unmarked)) << p.unmarked;
  }
  EXPECT_FALSE(MayMatchAUrlTemplate("click16.example.net/r?id=4195"));
  EXPECT_FALSE(MayMatchAUrlTemplate("www.goo\x01gle.org/x"));
  LoadRecords("<url domain_lookup='a~b.com' fqdn_regex='(a.b\\.com)' path_regex='(.*)' query_fields='*' tp_template='t'/>");
  EXPECT_EQ(Outputs{"t"}, Apply("a~b.com/x"));
  EXPECT_TRUE(MayMatchAUrlTemplate("a\x01b.com/x"));
}

TEST_F(UrlTemplatesTest, DollarLeavesAMarkerInTheOutput) {
  LoadUrlTemplates(QrvString(""));
  const std::string url = "www.google.com/pay$now?x=1";
  char decoded[256];
  DecodeUrlText(url.data(), static_cast<int32_t>(url.size()), decoded, sizeof decoded, true, false);
  const Outputs outputs = Apply(decoded);
  ASSERT_EQ(1u, outputs.size());
  EXPECT_EQ("google.com/pay!now?x=1", outputs[0]);
}

TEST_F(UrlTemplatesTest, ShippedDataFileMatchesItsSourceAndLoads) {
  std::ifstream sourceFile(QRV_SOURCE_DIR "/data/collab/extended_urls.src");
  std::ifstream xmlFile(QRV_SOURCE_DIR "/data/collab/extended_urls.xml");
  ASSERT_TRUE(sourceFile && xmlFile);
  std::stringstream source, shipped;
  source << sourceFile.rdbuf();
  shipped << xmlFile.rdbuf();
  std::string xml, error;
  ASSERT_TRUE(BuildExtendedUrlsXml(source.str(), xml, error)) << error;
  EXPECT_EQ(xml, shipped.str()) << "regenerate with qrv datafile templates";

  SetAnalyzerDataDir(QRV_SOURCE_DIR "/data");
  EXPECT_EQ(8, LoadUrlTemplates(ExtendedUrlsPath()));
  SetAnalyzerDataDir(nullptr);
  EXPECT_EQ(Outputs{"bing.com/search?q=cheap"}, Apply("www.bing.com/search?form=1&q=cheap"));
  EXPECT_EQ(Outputs{}, Apply("www.bing.com/search?form=1"));
  EXPECT_EQ(Outputs{"t.co/AbC"}, Apply("t.co/AbC?amp=1"));
}

TEST(DataFileSources, RejectsBadRecords) {
  std::string xml, error;
  EXPECT_FALSE(BuildExtendedUrlsXml("a.com\t(a\t(.*)\t*\tx\n", xml, error));
  EXPECT_NE(std::string::npos, error.find("line 1")) << error;
  EXPECT_FALSE(BuildExtendedUrlsXml("# c\n\na.com\t(a)\n", xml, error));
  EXPECT_NE(std::string::npos, error.find("line 3")) << error;
  ASSERT_TRUE(BuildExtendedUrlsXml("a.com\t(a\\.com)\t(.*)\t*\t<&\"'>\n", xml, error)) << error;
  EXPECT_NE(std::string::npos, xml.find("tp_template=\"&lt;&amp;&quot;&apos;&gt;\""));
}

}  // namespace

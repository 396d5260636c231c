/*
 * Tests the XML loaders of QrvStringMap and QrvStringMapVector against in-memory documents,
 * fixture files under QRV_TEST_DATA and files written to a temporary directory. Flat loading
 * stores each element below the document element by name and each attribute as element.attribute.
 * Item loading reads key and value pairs, scrambled-key loading turns each attribute below the
 * root into a key with a null value, and the vector loader builds one map per record. The cases
 * check that a failed load adds nothing to what was already stored, that external and nested
 * entities do not expand, and that file reads hold across block boundaries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>


#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "model/QrvWriter.h"
#include "../TestTempDir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Walks the table with ForEach and passes the vector through the user pointer; a null value is
// recorded as "<null>" so that keys without values still compare.
Entries EntriesOf(const QrvSimpleHashTable& table) {
  Entries out;
  table.ForEach([](const char* key, void* value, void* user) {
    static_cast<Entries*>(user)->emplace_back(key, value ? static_cast<const char*>(value) : "<null>");
  }, &out);
  return out;
}

// Entries sorted by key, where the table's own order is not what a test is about.
Entries Sorted(Entries e) {
  std::sort(e.begin(), e.end());
  return e;
}

// QRV_TEST_DATA names the data root, and the fixtures sit in its model subdirectory.
std::string Fixture(const char* name) { return std::string(QRV_TEST_DATA) + "/model/" + name; }

class TempDir {
 public:
  // Writes the content byte for byte in binary mode and returns the full path.
  std::string Write(const char* name, const std::string& content) {
    std::string path = m_dir.File(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
  }
  std::string Path(const char* name) const { return m_dir.File(name); }

 private:
  TestTempDir m_dir{"qrv_xml"};
};

TEST(LoadFlatXml, ElementsAndAttributesBelowTheDocumentElement) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<cfg top=\"not stored\">\n"
      "  <dir path=\"x\">abc</dir>\n  <empty/>\n  <esc>&lt;&amp;&#233;</esc>\n</cfg>\n";
  QrvStringMap map;
  ASSERT_TRUE(map.LoadFlatXml(doc.data(), static_cast<int32_t>(doc.size())));
  // The document element's own attribute is not stored, an empty element maps to the empty string,
  // and the references decode to UTF-8, with character 233 becoming the two bytes C3 A9.
  EXPECT_EQ(Sorted(EntriesOf(map)), (Entries{{"dir", "abc"}, {"dir.path", "x"}, {"empty", ""},
                                            {"esc", "<&\xC3\xA9"}}));
}

// A parent's end tag finds no current name and stores the text after its last child under
// the empty name.
TEST(LoadFlatXml, NestedParentStoresItsTailUnderTheEmptyName) {
  const struct {
    std::string doc;
    Entries entries;
  } cases[] = {
      {"<r><outer a=\"1\">lead<inner>v</inner>tail</outer></r>",
       {{"", "tail"}, {"inner", "v"}, {"outer.a", "1"}}},
      {"<r><a>x<b>y</b>z</a></r>", {{"", "z"}, {"b", "y"}}},
      {"<r><a><b>y</b></a></r>", {{"", ""}, {"b", "y"}}},
  };
  for (const auto& c : cases) {
    QrvStringMap map;
    // Only the text after the last child is kept; text before a child, such as lead and x, is
    // dropped.
    ASSERT_TRUE(map.LoadFlatXml(c.doc.data(), static_cast<int32_t>(c.doc.size())));
    EXPECT_EQ(Sorted(EntriesOf(map)), c.entries) << c.doc;
  }
}

TEST(LoadFlatXml, WhatWriteXmlWroteReadsBack) {
  QrvStringMap identity;
  identity.Set("guid", "{1234-ABCD}");
  identity.Set("installDate", "20240101120000 & <later>");
  QrvStringWriter w;
  identity.WriteXml(w, "reginfo", 0);
  QrvStringMap loaded;
  ASSERT_TRUE(loaded.LoadFlatXml(w.String().CStr(), w.String().Length()));
  // This comparison is not sorted, so the loaded table must also list its entries in the same
  // order as the original, and the & and < in the value must come back unchanged.
  EXPECT_EQ(EntriesOf(loaded), EntriesOf(identity));
}

TEST(LoadFlatXml, MalformedInputAddsNothing) {
  const char* const cases[] = {
      "", "<r>", "<r><a>1</a>", "<r><a>1</b></r>", "no xml at all", "<r><a x=1/></r>",
  };
  for (const char* doc : cases) {
    QrvStringMap map;
    map.Set("kept", "1");
    // Each case fails, from empty input and unclosed elements to a mismatched end tag and an
    // unquoted attribute value, and the earlier entry stays the only one: a load commits nothing
    // unless the whole document parses.
    EXPECT_FALSE(map.LoadFlatXml(doc, static_cast<int32_t>(std::strlen(doc)))) << doc;
    EXPECT_EQ(EntriesOf(map), (Entries{{"kept", "1"}})) << doc;
  }
  QrvStringMap map;
  EXPECT_FALSE(map.LoadFlatXml(nullptr, 5));
  // A null buffer, a negative length, a missing file and a null file name all fail.
  EXPECT_FALSE(map.LoadFlatXml("<r/>", -1));
  EXPECT_FALSE(map.LoadFlatXmlFile("/nonexistent/qrv/file.xml"));
  EXPECT_FALSE(map.LoadFlatXmlFile(nullptr));
}

TEST(LoadFlatXml, ExternalEntitiesAreNotRead) {
  const std::string doc = "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><a>&e;</a></r>";
  QrvStringMap map;
  // The Windows build refuses a document type declaration whole (nothing to expand then).
  const bool loaded = map.LoadFlatXml(doc.data(), static_cast<int32_t>(doc.size()));
#ifndef _WIN32
  ASSERT_TRUE(loaded);
  // The entity reference yields empty text rather than the content of the referenced file.
  EXPECT_STREQ(map.Get("a"), "");
#else
  EXPECT_FALSE(loaded);
  EXPECT_EQ(map.Count(), 0);
#endif
}

TEST(LoadFlatXml, EntityExpansionIsRefused) {
  // Each entity from b to j holds ten references to the one before it, so j would expand to 40 ×
  // 10^9 characters; the parser refuses it and the map stays empty.
  std::string doc = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  char prev = 'a';
  for (char e = 'b'; e <= 'j'; ++e, ++prev) {
    doc += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) doc += std::string("&") + prev + ";";
    doc += "\">";
  }
  doc += "]><r><v>&j;</v></r>";
  QrvStringMap map;
  EXPECT_FALSE(map.LoadFlatXml(doc.data(), static_cast<int32_t>(doc.size())));
  EXPECT_EQ(map.Count(), 0);
}

TEST(LoadFlatXml, FileAcrossReadBlocks) {
  TempDir dir;
  // A long value with a two-byte character on every block boundary region.
  std::string value;
  while (value.size() < 30000) value += "abc\xC3\xA9";
  // Five bytes per repeat make the value exactly 30,000 bytes, and the document yields four
  // entries: first, long, last and last.k.
  std::string doc = "<root>\n <first>1</first>\n <long>" + value + "</long>\n <last k=\"v\">z</last>\n</root>\n";
  std::string path = dir.Write("flat.xml", doc);
  QrvStringMap map;
  ASSERT_TRUE(map.LoadFlatXmlFile(path.c_str()));
  EXPECT_EQ(map.Count(), 4);
  EXPECT_EQ(std::string(map.Get("long")), value);
  EXPECT_STREQ(map.Get("last.k"), "v");
  // Cut at 20,000 bytes the file ends inside the long value, so the load fails and keeps none of
  // the entries read before that point.
  std::string truncated = dir.Write("truncated.xml", doc.substr(0, 20000));
  QrvStringMap partial;
  EXPECT_FALSE(partial.LoadFlatXmlFile(truncated.c_str()));
  EXPECT_EQ(partial.Count(), 0);
}

TEST(LoadXmlItems, KeyThenValuePairs) {
  QrvStringMap map;
  ASSERT_TRUE(map.LoadXmlItemsFile(Fixture("items.xml").c_str()));
  EXPECT_EQ(Sorted(EntriesOf(map)),
            (Entries{{"alpha", "1"}, {"beta", "two words"}, {"empty", ""}}));
  // The items element is never closed, so this load fails.
  const std::string broken = "<items><item><key>a</key><value>1</value></item>";
  EXPECT_FALSE(map.LoadXmlItems(broken.data(), static_cast<int32_t>(broken.size())));
  EXPECT_FALSE(map.LoadXmlItemsFile("/nonexistent/items.xml"));
}

TEST(LoadXmlScrambledKeys, DecodesEveryAttributeBelowTheRoot) {
  QrvStringMap words;
  ASSERT_TRUE(words.LoadXmlScrambledKeysFile(Fixture("scrambled_words.xml").c_str()));
  std::string cut;
  for (int i = 0; i < 1020; ++i) cut.push_back(static_cast<char>('A' + i % 26));  // 1,100 bytes cut here
  // Every decoded key is stored with a null value, which EntriesOf shows as <null>.
  EXPECT_EQ(Sorted(EntriesOf(words)), (Entries{{cut, "<null>"},
                                              {"hello", "<null>"},
                                              {"nested", "<null>"},
                                              {"w\xC3\xB6rld", "<null>"}}));
  void* value = &words;
  // Lookup separates a present key with a null value from a missing one: it returns true and
  // overwrites the non-null sentinel with null.
  EXPECT_TRUE(words.Lookup("hello", &value));
  EXPECT_EQ(value, nullptr);
  const std::string notXml = "<w a=\"U0BjbcE=\">";
  QrvStringMap none;
  // The root element is never closed, so nothing is stored.
  EXPECT_FALSE(none.LoadXmlScrambledKeys(notXml.data(), static_cast<int32_t>(notXml.size())));
  EXPECT_EQ(none.Count(), 0);
}

TEST(QrvStringMapVectorLoad, RecordsWithAttributesAndChildren) {
  QrvStringMapVector records;
  QrvStringVector names;
  // The names vector receives each record's element name in document order, one per map.
  ASSERT_TRUE(records.LoadXmlFile(Fixture("records.xml").c_str(), &names));
  ASSERT_EQ(records.Count(), 2);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_STREQ(names.At(0)->CStr(), "template");
  EXPECT_STREQ(names.At(1)->CStr(), "other");
  // Record attributes are stored with a leading dot, child elements by name and child attributes
  // as child.attribute.
  EXPECT_EQ(Sorted(EntriesOf(*records.At(0))),
            (Entries{{".domain_lookup", "example.com"}, {".tp_template", "U%1"},
                     {"match", "^a+$"}, {"match.kind", "re"}, {"output1", "<x>"}}));
  // A record with nothing stored still counts and still adds its name.
  EXPECT_EQ(records.At(1)->Count(), 0);

  // Loading again appends; without a names vector nothing else is needed.
  const std::string more = "<t><rec a=\"1\"/></t>";
  ASSERT_TRUE(records.LoadXml(more.data(), static_cast<int32_t>(more.size())));
  EXPECT_EQ(records.Count(), 3);
  EXPECT_STREQ(records.At(2)->Get(".a"), "1");
}

TEST(QrvStringMapVectorLoad, ErrorIsPrintedAndNothingAdded) {
  QrvStringMapVector records;
  QrvStringVector names;
  const std::string doc = "<t>\n<rec>x</bad></t>";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(records.LoadXml(doc.data(), static_cast<int32_t>(doc.size()), &names));
  std::string printed = testing::internal::GetCapturedStdout();
#ifndef _WIN32
  // The message gives the line and column of the fault, then the whole input after data=; only the
  // non-Windows text pins the column to 8.
  EXPECT_EQ(printed, "Error: Line: 2  Char: 8 -- mismatched tag\ndata=" + doc + "\n");
#else
  // The column is where XmlLite noticed the fault.
  EXPECT_EQ(printed.substr(0, 20), "Error: Line: 2  Char");
  EXPECT_NE(printed.find("-- mismatched tag\ndata=" + doc + "\n"), std::string::npos);
#endif
  // Neither the records nor the names keep anything from a failed load.
  EXPECT_EQ(records.Count(), 0);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_FALSE(records.LoadXmlFile("/nonexistent/records.xml", &names));
}

}  // namespace

/*
 * Tests the XML address book's merge rules, its line-based file format and its shared directory
 * layout, each test inside the AddrBook fixture's private environment. Books are filled with
 * addNewAddress, overwriteAddress or loadAddress, read with containsAddress and getAddressInfo,
 * saved with writeAddrBook and read back with load, whose mode picks add, overwrite or replace.
 * The dirty flag is raised by each accepted change and cleared only by a successful write. The
 * static dirs layout is shared by all live books: the first constructed book creates it and the
 * last one destroyed frees it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "AddrBookFixture.h"
#include "support/QrvDirs.h"

using namespace addrbooktest;

TEST_F(AddrBook, AddressesAreKeyedLowerCase) {
  QrvXMLAddrBook book;
  EXPECT_FALSE(book.isDirty());
  book.addNewAddress("John.Doe@Example.COM", false, true, false, kSource, true, 0, 0, 0);
  EXPECT_TRUE(book.isDirty());
  EXPECT_TRUE(book.containsAddress("john.doe@example.com"));
  EXPECT_TRUE(book.containsAddress("JOHN.DOE@EXAMPLE.COM"));
  book.removeAddress("John.Doe@Example.COM");  // removal takes the key as given
  EXPECT_TRUE(book.containsAddress("john.doe@example.com"));
  // Clearing the flag here lets the later isDirty check show that the lower-case removal itself
  // marked the book.
  book.markDirty(false);
  book.removeAddress("john.doe@example.com");
  EXPECT_FALSE(book.containsAddress("john.doe@example.com"));
  EXPECT_TRUE(book.isDirty());
  // A null key yields null rather than an entry.
  EXPECT_EQ(book.getAddressInfo(nullptr), nullptr);
}

// The 812-byte address is kept and the 912-byte one refused, which keeps every stored address's
// file line under the 999-byte line limit that LoadsLineByLine checks.
TEST_F(AddrBook, ValidAddressesAndDomainsOnly) {
  struct Case {
    std::string address;
    bool domain;
    bool stored;
  } cases[] = {
      {"user@example.com", false, true},
      {"example.com", true, true},
      {"user@example.com", true, false},  // a domain entry with '@'
      {"postmaster", false, true},
      {"PostMaster", false, true},
      {"user", false, false},
      {"", false, false},
      {"a..b@example.com", false, false},
      {"user@example.com.", false, false},
      {std::string(800, 'a') + "@example.com", false, true},
      {std::string(900, 'a') + "@example.com", false, false},  // its file line would not load
      {"\"a\nb\"@example.com", false, false},  // a line feed would split its file line
      {"\"a\tb\"@example.com", false, false},
  };
  for (const Case& c : cases) {
    // A fresh book per case makes isDirty reflect only this one add: a refused address leaves the
    // book clean.
    QrvXMLAddrBook book;
    book.addNewAddress(c.address.c_str(), c.domain, true, false, kSource, true, 0, 0, 0);
    EXPECT_EQ(book.containsAddress(c.address.c_str()), c.stored) << c.address.substr(0, 40);
    EXPECT_EQ(book.isDirty(), c.stored);
  }
}

TEST_F(AddrBook, MergeModes) {
  QrvXMLAddrBook book;
  // New twice: the first flags stay, the counters add up, t stays.
  book.addNewAddress("a@x.com", false, false, false, static_cast<abAddrInfoSource>(5), false, 1, 2, 100);
  // The argument order is address, d, w, l, o, e, s, r, t. Merging this second add keeps the first
  // w, e and o (false, false, 5) and the first t of 100, and sums the counters: s 1+3=4, r 2+4=6.
  book.addNewAddress("a@x.com", false, true, true, static_cast<abAddrInfoSource>(7), true, 3, 4, 200);
  abAddrInfo* a = book.getAddressInfo("a@x.com");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->w);
  EXPECT_FALSE(a->e);
  EXPECT_EQ(a->o, 5);
  EXPECT_EQ(a->s, 4);
  EXPECT_EQ(a->r, 6);
  EXPECT_EQ(a->t, 100);

  // Overwrite sets every flag; l cannot be 1 while w is 0.
  book.overwriteAddress("a@x.com", false, false, true, static_cast<abAddrInfoSource>(9), true, 1, 1, 300);
  // Overwrite takes w=false, e=true and o=9, and l=true is forced down to false because w is 0.
  // The counters still add (s 4+1=5), and t stays 100 rather than taking 300.
  EXPECT_FALSE(a->w);
  EXPECT_FALSE(a->l);
  EXPECT_TRUE(a->e);
  EXPECT_EQ(a->o, 9);
  EXPECT_EQ(a->s, 5);
  EXPECT_EQ(a->t, 100);
  book.overwriteAddress("a@x.com", false, true, true, kSource, true, 0, 0, 0);
  // With w true, the requested l of true is kept.
  EXPECT_TRUE(a->l);
  book.overwriteAddress("new@x.com", false, false, true, kSource, true, 0, 0, 0);
  // An overwrite that creates a new entry applies the same rule: w false gives l false.
  EXPECT_FALSE(book.getAddressInfo("new@x.com")->l);

  // Repair only ever raises w and e.
  struct Repair {
    bool w, e, argW, argE, expectW, expectE;
  } repairs[] = {
      {false, false, true, false, true, false},
      {false, false, false, false, false, false},
      {false, false, false, true, false, true},
      {true, true, false, false, true, true},
  };
  // Each case first sets the stored w and e, then loads an entry carrying other flags. The result
  // is the stored value or'ed with the loaded one; for example, stored false and loaded true give
  // true.
  for (const Repair& c : repairs) {
    XmlAbEntry entry;
    char address[] = "r@x.com";
    entry.address = address;
    book.overwriteAddress("r@x.com", false, c.w, false, kSource, c.e, 0, 0, 0);
    entry.info.w = c.argW;
    entry.info.e = c.argE;
    entry.info.o = 42;
    book.loadAddress(&entry);
    abAddrInfo* r = book.getAddressInfo("r@x.com");
    EXPECT_EQ(r->w, c.expectW);
    EXPECT_EQ(r->e, c.expectE);
    // The loaded o of 42 is not taken: the existing entry keeps the o set by the overwrite.
    EXPECT_EQ(r->o, 0);
  }
}

TEST_F(AddrBook, UpdatesOfKnownAddresses) {
  QrvXMLAddrBook book;
  book.addNewAddress("a@x.com", false, true, false, kSource, true, 10, 20, 0);
  book.markDirty(false);
  book.updateSentCount("missing@x.com", 5);
  book.addressState("missing@x.com", false);
  // Updates to an address the book lacks change nothing and leave it clean.
  EXPECT_FALSE(book.isDirty());
  // Updates find the entry in any case: s goes 10+5=15 and r goes 20-3=17.
  book.updateSentCount("A@X.COM", 5);
  book.updateReceivedCount("a@x.com", -3);
  book.addressState("a@x.com", false);
  abAddrInfo* a = book.getAddressInfo("a@x.com");
  EXPECT_EQ(a->s, 15);
  EXPECT_EQ(a->r, 17);
  EXPECT_FALSE(a->e);
  EXPECT_TRUE(book.isDirty());
  book.updateSentCount("a@x.com", INT32_MAX);  // saturates
  // The sum 15 + INT32_MAX stays at INT32_MAX instead of wrapping negative.
  EXPECT_EQ(a->s, INT32_MAX);
  book.resetStats("a@x.com");
  EXPECT_EQ(a->s, 0);
  EXPECT_EQ(a->r, 0);
  book.eraseAddrList();
  // eraseAddrList empties the whole book.
  EXPECT_FALSE(book.containsAddress("a@x.com"));
}

TEST_F(AddrBook, LoadsLineByLine) {
  std::string lines =
      Line("plain@x.com", "e=\"1\" w=\"0\" d=\"0\" l=\"1\" o=\"3\" s=\"1500\" r=\"999\" t=\"77\"") +
      "<ADDR S=\"12\" W=\"7\">  Upper@X.com\t</ADDR>\n" +
      Line("a&amp;b@x.com", "w=\"x\" s=\"-4\"") +
      Line("example.org", "d=\"1\"") +
      Line("bad@x.com", "d=\"1\"") +                     // a domain with '@'
      "<addr>unclosed@x.com\n" +
      "<addr>split@x.com\n</addr>\n" +                   // an element must stay on one line
      // A line over 999 bytes is skipped whole, even where its tail is an element.
      "<x a=\"" + std::string(999 - 9, 'a') + "\"/><addr>tail@x.com</addr>\n" +
      Line("two@x.com", "") + "<addr>" + std::string(990, 'b') + "\n" +
      "<other>other@x.com</other>\n" +
      Line("\"&#x100;\"@x.com", "") +                 // no ISO-8859-1 byte for it
      Line("\"&#xE9;\"@x.com", "");
  // The file mixes good lines with lines that each break one rule: a domain with '@', an unclosed
  // element, an element split over two lines, a foreign element, and a line over 999 bytes.
  env.Spit(Path("book.xml"), File(lines));
  QrvXMLAddrBook book;
  book.load(Path("book.xml").c_str(), kAddNew);

  abAddrInfo* plain = book.getAddressInfo("plain@x.com");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->w);
  // r="999" is kept because the range includes 999, while s="1500" falls outside it.
  EXPECT_FALSE(plain->l);  // w 0 forces l 0
  EXPECT_EQ(plain->o, 3);
  EXPECT_EQ(plain->s, 0);  // outside 0-999
  EXPECT_EQ(plain->r, 999);
  EXPECT_EQ(plain->t, 77);
  // Element and attribute names match in any case, and the blanks and tab around the address are
  // trimmed before the key is lowered. W="7" reads as true.
  abAddrInfo* upper = book.getAddressInfo("upper@x.com");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->s, 12);
  EXPECT_TRUE(upper->w);
  // &amp; is unescaped to '&' in the key, and s="-4" falls outside 0-999 and reads 0.
  abAddrInfo* amp = book.getAddressInfo("a&b@x.com");
  ASSERT_NE(amp, nullptr);
  EXPECT_FALSE(amp->w);  // no digits: 0
  EXPECT_EQ(amp->s, 0);
  ASSERT_NE(book.getAddressInfo("example.org"), nullptr);
  EXPECT_TRUE(book.getAddressInfo("example.org")->d);
  EXPECT_TRUE(book.containsAddress("two@x.com"));
  // The character reference &#xE9; becomes the single byte 0xE9.
  EXPECT_TRUE(book.containsAddress("\"\xe9\"@x.com"));
  for (const char* absent :
       {"bad@x.com", "unclosed@x.com", "split@x.com", "other@x.com", "tail@x.com"})
    EXPECT_FALSE(book.containsAddress(absent)) << absent;

  // A load from a missing file leaves the entries already in the book.
  book.load(Path("missing.xml").c_str(), kAddNew);  // nothing happens
  EXPECT_TRUE(book.containsAddress("two@x.com"));
}

TEST_F(AddrBook, ReplaceKeepsEntriesWhenTheFileHasNone) {
  env.Spit(Path("empty.xml"), File(""));
  env.Spit(Path("one.xml"), File(Line("kept@x.com", "s=\"1\"")));
  QrvXMLAddrBook book;
  book.addNewAddress("old@x.com", false, true, false, kSource, true, 0, 0, 0);
  book.addNewAddress("kept@x.com", false, true, false, kSource, true, 5, 0, 0);

  // kAddReplace leaves the book as it was when the file is empty or missing.
  book.load(Path("empty.xml").c_str(), kAddReplace);
  EXPECT_TRUE(book.containsAddress("old@x.com"));
  book.load(Path("missing.xml").c_str(), kAddReplace);
  EXPECT_TRUE(book.containsAddress("old@x.com"));

  book.load(Path("one.xml").c_str(), kAddReplace);
  EXPECT_FALSE(book.containsAddress("old@x.com"));
  ASSERT_TRUE(book.containsAddress("kept@x.com"));
  EXPECT_EQ(book.getAddressInfo("kept@x.com")->s, 1);  // the file's entry, not a merge

  QrvXMLAddrBook empty;
  empty.load(Path("empty.xml").c_str(), kAddReplace);
  // A fresh book loaded from an empty file stays empty.
  EXPECT_FALSE(empty.containsAddress("kept@x.com"));
}

TEST_F(AddrBook, WritesTheFileFormatAndReadsItBack) {
  QrvXMLAddrBook book;
  book.addNewAddress("a&b@x.com", false, true, true, static_cast<abAddrInfoSource>(2), true, 3, 4, 1199181600);
  ASSERT_TRUE(book.writeAddrBook(Path("out.xml").c_str()));
  // A successful write clears the dirty flag.
  EXPECT_FALSE(book.isDirty());
  // Attributes are written in the order e, w, d, l, o, s, r, t, and '&' is escaped as &amp;.
  EXPECT_EQ(TempEnv::Slurp(Path("out.xml")),
            File("<addr e=\"1\" w=\"1\" d=\"0\" l=\"1\" o=\"2\" s=\"3\" r=\"4\" t=\"1199181600\">"
                 "a&amp;b@x.com</addr>\n"));

  book.addNewAddress("o'neil@x.com", false, true, false, kSource, true, 0, 0, 0);
  book.addNewAddress("\"q<>\"@x.com", false, true, false, kSource, true, 0, 0, 0);
  book.addNewAddress("example.net", true, false, false, kSource, false, 0, 0, 0);
  ASSERT_TRUE(book.writeAddrBook(Path("out.xml").c_str()));
  std::string text = TempEnv::Slurp(Path("out.xml"));
  EXPECT_NE(text.find(">o&apos;neil@x.com<"), std::string::npos);
  // Quotes, apostrophes and angle brackets are escaped as well.
  EXPECT_NE(text.find(">&quot;q&lt;&gt;&quot;@x.com<"), std::string::npos);

  // A byte above 0x7F is written as it is (the file is ISO-8859-1) and read back the same.
  book.addNewAddress("\"caf\xe9\"@x.com", false, true, false, kSource, true, 0, 0, 0);
  ASSERT_TRUE(book.containsAddress("\"caf\xe9\"@x.com"));
  ASSERT_TRUE(book.writeAddrBook(Path("out.xml").c_str()));
  text = TempEnv::Slurp(Path("out.xml"));
  EXPECT_NE(text.find(">&quot;caf\xe9&quot;@x.com<"), std::string::npos);

  QrvXMLAddrBook back;
  back.load(Path("out.xml").c_str(), kAddNew);
  for (const char* address :
       {"a&b@x.com", "o'neil@x.com", "\"q<>\"@x.com", "example.net", "\"caf\xe9\"@x.com"})
    EXPECT_TRUE(back.containsAddress(address)) << address;
  EXPECT_EQ(back.getAddressInfo("a&b@x.com")->t, 1199181600);
  EXPECT_TRUE(back.getAddressInfo("example.net")->d);
  ASSERT_TRUE(back.writeAddrBook(Path("again.xml").c_str()));
  // Writing the book that was read back gives a file of the same size, so nothing is lost or
  // doubled in the round trip.
  EXPECT_EQ(TempEnv::Slurp(Path("again.xml")).size(), text.size());

  // Failure: nothing written, nothing left behind, still dirty.
  book.markDirty(true);
  // The write fails because the directory does not exist, and the book stays dirty.
  EXPECT_FALSE(book.writeAddrBook(Path("missing/out.xml").c_str()));
  EXPECT_TRUE(book.isDirty());
  // Writing with no path or a null path also fails.
  EXPECT_FALSE(book.writeAddrBook());
  EXPECT_FALSE(book.writeAddrBook(nullptr));
  // Temporary files are named after the target plus a dot. None may be left behind after the
  // failed writes.
  for (const auto& entry : fs::directory_iterator(env.Dir()))
    EXPECT_EQ(entry.path().filename().string().find("out.xml."), std::string::npos)
        << entry.path();
}

TEST_F(AddrBook, GenXmlAddrIsTheUnescapedLineCut) {
  XmlAbEntry entry;
  std::string address = "a&b@x.com";
  entry.address = address.data();
  entry.info.o = 1;
  entry.info.t = -5;
  char buffer[512];
  // A default entry gives e=1, w=1, d=0, l=0 and zero counters. Unlike the file writer, this line
  // keeps '&' unescaped.
  QrvXMLAddrBook::genXmlAddr(&entry, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "<addr e=\"1\" w=\"1\" d=\"0\" l=\"0\" o=\"1\" s=\"0\" r=\"0\" t=\"-5\">"
                       "a&b@x.com</addr>\n");
  QrvXMLAddrBook::genXmlAddr(&entry, buffer, 10);
  // A 10-byte buffer holds 9 characters and the terminator.
  EXPECT_STREQ(buffer, "<addr e=\"");
  std::string longAddress(400, 'z');
  entry.address = longAddress.data();
  QrvXMLAddrBook::genXmlAddr(&entry, buffer, sizeof buffer);
  // The 400-byte address is cut so that the whole line is 259 bytes, well short of the 512-byte
  // buffer.
  EXPECT_EQ(strlen(buffer), 259u);
  entry.address = nullptr;
  QrvXMLAddrBook::genXmlAddr(nullptr, buffer, sizeof buffer);
  // A null entry gives an empty string.
  EXPECT_STREQ(buffer, "");
}

TEST_F(AddrBook, CopiesAreIndependent) {
  auto original = std::make_unique<QrvXMLAddrBook>();
  original->addNewAddress("a@x.com", false, true, false, kSource, true, 1, 0, 0);
  original->addNewAddress("b@x.com", false, true, false, kSource, true, 1, 0, 0);
  QrvXMLAddrBook copy(*original);
  QrvXMLAddrBook fromPointer(original.get());
  QrvXMLAddrBook assigned;
  assigned.addNewAddress("gone@x.com", false, true, false, kSource, true, 0, 0, 0);
  assigned = *original;
  // Assignment replaces the target's entries instead of merging into them.
  EXPECT_FALSE(assigned.containsAddress("gone@x.com"));

  copy.updateSentCount("a@x.com", 10);
  copy.removeAddress("b@x.com");
  EXPECT_EQ(original->getAddressInfo("a@x.com")->s, 1);
  // Changes to the copy do not reach the original.
  EXPECT_TRUE(original->containsAddress("b@x.com"));

  ASSERT_TRUE(original->writeAddrBook(Path("original.xml").c_str()));
  ASSERT_TRUE(fromPointer.writeAddrBook(Path("copy.xml").c_str()));
  // The book built from a pointer writes the same file as its source.
  EXPECT_EQ(TempEnv::Slurp(Path("original.xml")), TempEnv::Slurp(Path("copy.xml")));

  original.reset();
  // The copies keep their own entries after the original is destroyed; a's s is 1+10=11.
  EXPECT_EQ(copy.getAddressInfo("a@x.com")->s, 11);
  EXPECT_TRUE(assigned.containsAddress("b@x.com"));
}

TEST_F(AddrBook, SharedLayoutLivesWhileAnyBookExists) {
  // No book exists yet, so there is no layout.
  EXPECT_EQ(QrvXMLAddrBook::dirs, nullptr);
  auto first = std::make_unique<QrvXMLAddrBook>();
  QrvDirs* layout = QrvXMLAddrBook::dirs;
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->Role(), 1);
  auto second = std::make_unique<QrvXMLAddrBook>();
  EXPECT_EQ(QrvXMLAddrBook::dirs, layout);
  first.reset();
  EXPECT_EQ(QrvXMLAddrBook::dirs, layout);
  // The layout stays usable after the book that created it is gone.
  second->syncAddressBook();  // still usable
  second.reset();
  EXPECT_EQ(QrvXMLAddrBook::dirs, nullptr);
  QrvXMLAddrBook* third = new QrvXMLAddrBook;
  EXPECT_NE(QrvXMLAddrBook::dirs, nullptr);
  // destroy() ends a heap book the way reset() ends the others, and with it the last user of the
  // layout.
  third->destroy();
  EXPECT_EQ(QrvXMLAddrBook::dirs, nullptr);
}

// The shared layout lies in the data folder the fixture's environment names; the Windows
// build takes it from the shell's application-data folder instead (the Wine prefix's).
#ifndef _WIN32
TEST_F(AddrBook, SyncFollowsAnotherWriter) {
  QrvXMLAddrBook reader;
  reader.addNewAddress("mine@x.com", false, true, false, kSource, true, 0, 0, 0);
  reader.syncAddressBook();  // no directory yet: nothing
  EXPECT_TRUE(reader.containsAddress("mine@x.com"));

  // Creating the shared folder gives the writer a place for the file that sync looks for.
  fs::create_directories(SharedFile().parent_path());
  QrvXMLAddrBook writer;
  writer.addNewAddress("one@x.com", false, true, false, kSource, true, 0, 0, 0);
  ASSERT_TRUE(writer.writeAddrBook(SharedFile().string().c_str()));
  reader.syncAddressBook();
  EXPECT_TRUE(reader.containsAddress("one@x.com"));
  // Sync loads the shared file in place of the book's contents, so the reader's own entry is gone.
  EXPECT_FALSE(reader.containsAddress("mine@x.com"));

  // A second write within the same second is seen too.
  writer.addNewAddress("two@x.com", false, true, false, kSource, true, 0, 0, 0);
  ASSERT_TRUE(writer.writeAddrBook(SharedFile().string().c_str()));
  reader.syncAddressBook();
  EXPECT_TRUE(reader.containsAddress("two@x.com"));

  // Unchanged file: no reload, local additions stay.
  reader.addNewAddress("local@x.com", false, true, false, kSource, true, 0, 0, 0);
  reader.syncAddressBook();
  EXPECT_TRUE(reader.containsAddress("local@x.com"));

  QrvXMLAddrBook viaDirs;
  viaDirs.load(QrvXMLAddrBook::dirs, kAddNew);
  EXPECT_TRUE(viaDirs.containsAddress("two@x.com"));
  // The services stub records the subfolder and file name it is asked for, and answers with the
  // shared file.
  TestServices services(SharedFile().string());
  QrvXMLAddrBook viaServices;
  viaServices.load(&services, kAddOverwrite);
  EXPECT_EQ(services.asked, "addrbk/emailaddr.xml");
  EXPECT_TRUE(viaServices.containsAddress("one@x.com"));
  // The book is also handed a null services pointer; no result is checked after it.
  viaServices.load(static_cast<QrvShimServices*>(nullptr), kAddNew);
}
#endif


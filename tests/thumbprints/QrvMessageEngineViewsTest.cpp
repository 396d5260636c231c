// The message views made with the engine's parts: rendered text, sender IP, the thumbprint
// table and prepareAll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "thumbprints/MessageThumbprints.h"

namespace fs = std::filesystem;

namespace {

// Builds the std::string from the pointer and the length, so bytes after an embedded zero are
// kept.
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

// Each test parses raw message text through the pointer-and-length constructor; the length is
// narrowed to int32_t.
std::unique_ptr<QrvMessage> Parse(const std::string& text) {
  return std::make_unique<QrvMessage>(text.data(), static_cast<int32_t>(text.size()));
}

TEST(Html, Rendering) {
  auto m = Parse("Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                 "<meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Dwindows-1251\">"
                 "<p>caf=E9</p>");
  // The body is quoted-printable HTML, so "=3D" and "=E9" must be decoded before rendering. The
  // meta tag names windows-1251 while the body uses an accented byte.
  EXPECT_FALSE(m->getRenderedText(0).IsEmpty());
  // For this message, arguments 0 and 1 give the same rendered text.
  EXPECT_EQ(Str(m->getRenderedText(1)), Str(m->getRenderedText(0)));
  EXPECT_NE(m->getHtmlRenderer(), nullptr);
  // A message with no HTML part gets empty rendered text and no renderer.
  auto plain = Parse("Subject: x\r\n\r\nno html");
  EXPECT_TRUE(plain->getRenderedText(0).IsEmpty());
  EXPECT_EQ(plain->getHtmlRenderer(), nullptr);
}

TEST(SenderIp, FirstPublicRelay) {
  auto m = Parse(
      "Received: from inner (inner [10.0.0.5]) by mx with SMTP id 1; Tue, 01 Jan 2008 10:00:00 GMT\r\n"
      "Received: from localhost (localhost [127.0.0.1]) by mx; x\r\n"
      "Received: from mail.example.org (mail.example.org [203.0.113.9]) by mx; x\r\n"
      "Received: from second (second [93.184.216.34]) by mx; x\r\n\r\n");
  // Private, loopback and documentation blocks are skipped.
  EXPECT_EQ(Str(m->getSenderIp()), "93.184.216.34");
  // A single public relay is returned as is.
  auto n = Parse("Received: from a (a [8.8.4.4]) by b; x\r\n\r\n");
  EXPECT_EQ(Str(n->getSenderIp()), "8.8.4.4");
  // When every relay address is skipped, the result is the empty string rather than a skipped
  // address.
  auto none = Parse("Received: from a (a [10.1.1.1]) by b; x\r\n\r\n");
  EXPECT_EQ(Str(none->getSenderIp()), "");
}

TEST(Thumbprints, ComputedOnceAndOwnedByTheMessage) {
  auto m = Parse("Subject: x\r\n\r\nbody");
  // With a null engine and mask 0, the message still hands back an empty table that it owns.
  QrvStringMap* table = m->getThumbprints(nullptr, 0, true);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsEmpty());
  // An entry added by hand shows whether a later call rebuilds the table.
  table->Set("A", "J");
  MessageThumbprints engine;
  // A second call with a real engine returns the same pointer and keeps the hand-made entry, so
  // the table is computed once and then reused.
  EXPECT_EQ(m->getThumbprints(&engine, m->getLanguageMask(), true), table);
  EXPECT_EQ(table->Count(), 1);
}

TEST(PrepareAll, EmptyAndBuiltMessages) {
  QrvMessage empty;
  empty.prepareAll();
  // A default-built message has either empty text or a bare CRLF.
  EXPECT_TRUE(empty.getMessageText().IsEmpty() || empty.getMessageText().Equals("\r\n"));
  auto nothing = Parse("");
  nothing->prepareAll();
  EXPECT_EQ(nothing->getAttachmentCount(), 0);
  // A null pointer with a nonzero length must not be read.
  QrvMessage null(nullptr, 5);
  null.prepareAll();
}

// Every view over a message nested deeper than the multipart limit, and over each message of
// the shared corpus, is computed without a fault (the sanitizers watch the reads).
TEST(PrepareAll, DeepNestingAndTheCorpus) {
  std::string text;
  const int depth = QrvMimeBodyPart::kMaxMultipartDepth + 10;
  // Each level opens a multipart with its own boundary and a first delimiter, and none is ever
  // closed. Ten more levels than kMaxMultipartDepth pass the limit.
  for (int i = 0; i < depth; ++i)
    text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  text += "\ncore\n";
  Parse(text)->prepareAll();

  const char* env = std::getenv("QRV_SHARED_DIR");
  // A non-empty QRV_SHARED_DIR environment variable wins over the QRV_SHARED_DIR build macro.
  const fs::path dir = fs::path(env != nullptr && *env != '\0' ? env : QRV_SHARED_DIR) / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int prepared = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // README.md and non-regular entries are skipped; every other file is parsed as a message.
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(bytes)->prepareAll();
    ++prepared;
  }
  // Guards against a corpus directory holding no messages.
  EXPECT_GT(prepared, 0);
}

}  // namespace

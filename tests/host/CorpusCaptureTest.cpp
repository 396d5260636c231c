// The capture over the shared corpus of real messages (read in place): every file opens as
// a message and is captured without fault, and the rebuilt bodies carry the same text as a
// direct parse of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "capture/MapiCapture.h"
#include "host/MessageFileOpen.h"
#include "model/QrvMessage.h"
#include "platform/MessageCodePages.h"

namespace {

std::string Str(const QrvString* s) { return s ? std::string(s->CStr(), s->Length()) : std::string(); }

std::string WithoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(CorpusCapture, EveryMessageIsCapturedWithItsBodies) {
  // QRV_CORPUS_DIR names the corpus when the shared directory is not beside the sources.
  const char* override = std::getenv("QRV_CORPUS_DIR");
  std::filesystem::path corpus =
      override ? std::filesystem::path(override) : std::filesystem::path(QRV_SHARED_DIR) / "corpus";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int captured = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string error;
    auto item = OpenMessageFile(entry.path().c_str(), &error);
    ASSERT_TRUE(item) << error;
    std::unique_ptr<QrvMessage> message(getEmailMessage(item.get()));
    if (!message) continue;  // a file without header fields
    ++captured;
    message->getMessageText();
    std::string raw;
    {
      std::ifstream in(entry.path(), std::ios::binary);
      raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    QrvMessage direct(raw.data(), static_cast<int32_t>(raw.size()));
    QrvMimeBodyPart* plain = message->findPart("text/plain");
    // (A body whose charset conversion failed is kept raw by the direct parse: not UTF-8,
    // so not comparable with the store's Unicode body.)
    std::string directPlain = Str(&direct.getPlainText());
    bool utf8 = MessageCodePages::Utf16ToUtf8(MessageCodePages::Utf8ToUtf16(directPlain)) == directPlain;
    if (direct.hasPlainText() && utf8 && plain && plain != message.get()) {
      EXPECT_EQ(WithoutCr(Str(plain->getDecodedBody())), WithoutCr(Str(&direct.getPlainText())));
    }
    QrvMimeBodyPart* html = message->findPart("text/html");
    if (direct.hasHtml()) {
      ASSERT_TRUE(html);
      EXPECT_EQ(WithoutCr(Str(html->getDecodedBody())), WithoutCr(Str(&direct.getHtmlText())));
    }
  }
  EXPECT_GT(captured, 0);
}

}  // namespace

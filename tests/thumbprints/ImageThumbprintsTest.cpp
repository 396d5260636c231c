// Image recognition, the three header parsers, feature texts, image thumbprints of
// messages and the file signatures of attachments.
#include "thumbprints/ImageThumbprints.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ImageTestData.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "model/TransferEncodings.h"
#include "thumbprints/ImageHeaders.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

using namespace imagetest;

// Copies Length() bytes, so zero bytes inside a feature text survive the comparison, as the raw
// PNG chunk bytes compared in FeatureTexts need.
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }
// U and N hand a std::string to the interfaces under test, which take a byte pointer and a 32-bit
// length.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t N(const std::string& s) { return static_cast<int32_t>(s.size()); }

// ---- Recognition ---------------------------------------------------------------------------

TEST(RecogniseImageTest, ClaimsByNameAndContent) {
  const std::string png = MakePng({}), jpeg = MakeJpeg({}), gif = MakeGif({});
  const std::string zeros(16, '\0');
  // Each case holds the name (null allowed), the content, whether RecogniseImage claims it, and
  // for claimed cases the type and same flag it should report. The table shows three rules. An
  // image extension over other content is still claimed, with the content's type and same false. A
  // non-image extension declines even JPEG content. Extensions match without regard to case.
  struct Case {
    const char* name;
    std::string content;
    bool claimed;
    int type;
    bool same;
  } cases[] = {
      {"photo.jpg", png, true, kImagePng, false},
      {"photo.dat", jpeg, false, 0, false},        // a non-image extension decides
      {"report.PDF", zeros, false, 0, false},
      {nullptr, zeros, true, kImageNone, false},   // no name: claimed, type 0
      {"", zeros, true, kImageNone, false},
      {"noname", jpeg, true, kImageJpeg, false},
      {"x.noname.pdf", jpeg, true, kImageJpeg, false},  // "noname" makes the name unusable
      {"a.GIF", gif, true, kImageGif, true},
      {"a.jpeg", jpeg, true, kImageJpeg, true},
      {"a.", jpeg, true, kImageJpeg, false},       // empty extension
      {"README", zeros, true, kImageNone, false},  // no extension
      {"scan.tif", zeros, true, kImageTiff, false},  // no signature: the extension's type
      {"a.gif", gif.substr(0, 15), false, 0, false}, // 15 bytes are too few
      {"x", std::string("II*\0", 4) + std::string(12, 'x'), true, kImageTiff, false},
      {"x", "BM" + std::string(14, '\0'), true, kImageBmp, false},
      {"x", "BMxxxx\1" + std::string(9, '\0'), true, kImageNone, false},
      {"x", std::string("\xFF\xD8\xFF\xDB", 4) + std::string(12, 'x'), true, kImageNone, false},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a claimed result that never writes the type fails.
    int type = -1;
    bool same = true;
    const bool claimed = RecogniseImage(c.name, U(c.content), N(c.content), &type, &same);
    const char* label = c.name == nullptr ? "(null)" : c.name;
    EXPECT_EQ(claimed, c.claimed) << label;
    // For unclaimed content neither output is checked.
    if (!c.claimed) continue;
    EXPECT_EQ(type, c.type) << label;
    EXPECT_EQ(same, c.same) << label;
  }
  // Null content with a positive length is not claimed. On a claim, both output pointers may be
  // null.
  EXPECT_FALSE(RecogniseImage("a.gif", nullptr, 100, nullptr, nullptr));
  EXPECT_TRUE(RecogniseImage("a.gif", U(gif), N(gif), nullptr, nullptr));
}

TEST(ImageHeadersTest, RoundToTenAndSizeRange) {
  // Each pair is an input and its expected result: 5 rounds up to 10 and 125 to 130, 4 and 124
  // round down, and -5 gives 0.
  const std::pair<int, int> rounding[] = {{4, 0}, {5, 10}, {15, 20}, {124, 120}, {123, 120},
                                          {125, 130}, {7, 10}, {3, 0}, {0, 0}, {-5, 0}};
  for (const auto& [v, expected] : rounding) EXPECT_EQ(RoundToTen(v), expected) << v;
  // The three calls put the accepted bounds at exactly 100 and 1024, since 99 or 1025 in the same
  // position is refused.
  EXPECT_TRUE(SizeInRange(100, 1024));
  EXPECT_FALSE(SizeInRange(99, 500));
  EXPECT_FALSE(SizeInRange(500, 1025));
}

// ---- Parsers -------------------------------------------------------------------------------

TEST(ImageHeadersTest, ParseGif) {
  auto truncated = [](std::string s, size_t n) { return s.substr(0, n); };
  GifSpec noTable;
  noTable.globalTable = false;
  GifSpec twoEntries;
  twoEntries.sizeBits = 0;
  GifSpec twoColoured;
  twoColoured.coloured = 2;
  GifSpec threeColoured;
  threeColoured.coloured = 3;
  GifSpec zeroWidth;
  zeroWidth.width = 0;
  GifSpec noDescriptor;
  noDescriptor.descriptor = false;
  // Offsets come from the default layout: header and screen descriptor take 13 bytes and the table
  // 48. A cut at 40 ends inside the table, and 13 + 48 + 8 + 6 ends inside the 10-byte image
  // descriptor after the 8-byte extension. A 2-entry table and a table with only two non-zero
  // entries are refused, while three non-zero entries pass.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"valid", MakeGif({}), true},
      {"three coloured entries", MakeGif(threeColoured), true},
      {"no global table", MakeGif(noTable), false},
      {"two-entry table", MakeGif(twoEntries), false},
      {"two coloured entries", MakeGif(twoColoured), false},
      {"zero width", MakeGif(zeroWidth), false},
      {"trailer before descriptor", MakeGif(noDescriptor), false},
      {"table cut", truncated(MakeGif({}), 40), false},
      {"descriptor cut", truncated(MakeGif({}), 13 + 48 + 8 + 6), false},
      {"header only", "GIF89a", false},
  };
  for (const Case& c : cases) {
    GifHeader h;
    EXPECT_EQ(ParseGif(U(c.bytes), N(c.bytes), &h), c.ok) << c.name;
  }
  GifHeader h;
  ASSERT_TRUE(ParseGif(U(MakeGif({})), N(MakeGif({})), &h));
  EXPECT_EQ(h.width, 300);
  EXPECT_EQ(h.height, 200);
  // 16 is 2 << 3, from the default sizeBits.
  EXPECT_EQ(h.tableSize, 16);
}

TEST(ImageHeadersTest, ParsePng) {
  PngSpec grey;
  grey.colourType = 0;
  PngSpec smallPalette;
  smallPalette.paletteEntries = 3;
  PngSpec truecolour;
  truecolour.colourType = 2;
  truecolour.paletteEntries = 0;
  PngSpec noEnd;
  noEnd.end = false;
  PngSpec zeroHeight;
  zeroHeight.height = 0;
  std::string badLength = MakePng({});
  // The 8-byte signature and IHDR's 4 + 4 + 13 + 4 bytes end at byte 32, so byte 36 is the low
  // byte of the PLTE length. 0x7F is 127, more than the 48 palette bytes and more than the 96
  // bytes that follow the chunk type.
  badLength[33 + 3] = '\x7F';  // the first chunk after IHDR claims more than the data holds
  std::string oddPalette = MakePng({});
  std::string ihdr13 = MakePng({});
  // Byte 11 is the low byte of IHDR's length field, so IHDR now claims 12 data bytes instead of
  // 13.
  ihdr13[11] = 12;
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"palette", MakePng({}), true},
      {"truecolour without palette", MakePng(truecolour), true},
      {"palette in a grey image", MakePng(grey), false},
      {"three-entry palette", MakePng(smallPalette), false},
      {"chunk past the end", badLength, false},
      {"no IEND", MakePng(noEnd), false},
      {"zero height", MakePng(zeroHeight), false},
      {"IHDR of 12 bytes", ihdr13, false},
      {"signature only", std::string("\x89PNG\r\n\x1A\n\0\0\0\0\0", 13), false},
  };
  for (const Case& c : cases) {
    PngHeader h;
    EXPECT_EQ(ParsePng(U(c.bytes), N(c.bytes), &h), c.ok) << c.name;
  }
}

TEST(ImageHeadersTest, ParseJpeg) {
  JpegSpec exif;
  exif.exif = true;
  JpegSpec zeroHeight;
  zeroHeight.height = 0;
  JpegSpec tooHigh;
  tooHigh.height = 5001;
  std::string notJfif = MakeJpeg({});
  // Byte 6 is the first byte of the APP0 payload, so its identifier no longer reads JFIF.
  notJfif[6] = 'X';  // "JXIF"
  std::string badUnits = MakeJpeg({});
  // SOI, marker and length take 2 bytes each, putting the payload at byte 6. Payload byte 7 is the
  // JFIF units byte, which is set to 3 here.
  badUnits[4 + 7 + 2] = 3;
  // The 200 zero bytes after EOI keep the input long, so the early end marker is what this case
  // tests.
  std::string endFirst("\xFF\xD8\xFF\xD9\x00\x02", 6);
  endFirst += std::string(200, '\0');
  std::string fill("\xFF\xD8", 2);
  // substr(3) drops SOI and the APP0's first 0xFF byte, so six fill bytes stand before the E0
  // marker instead of one.
  fill += std::string(6, '\xFF') + MakeJpeg({}).substr(3);
  std::string manySegments("\xFF\xD8", 2);
  // 101 one-byte comment segments come before the rest of a default image; substr(2) drops that
  // image's SOI.
  for (int i = 0; i < 101; ++i) JpegSegment(manySegments, 0xFE, "c");
  manySegments += MakeJpeg({}).substr(2);
  JpegSpec longComment;
  // SOI, APP0 and the 104-byte comment segment end at byte 124, so a cut at 120 leaves no table,
  // frame or scan.
  longComment.comment = std::string(100, 'c');
  // Adds kJpegMaxLength zero bytes to a valid 191-byte image.
  const std::string big = MakeJpeg({}) + std::string(kJpegMaxLength, '\0');
  // The 99-byte cut still holds every segment up to the scan data, which begins at byte 69.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"jfif", MakeJpeg({}), true},
      {"exif", MakeJpeg(exif), true},
      {"not JFIF", notJfif, false},
      {"units 3", badUnits, false},
      {"zero height", MakeJpeg(zeroHeight), false},
      {"height above 5000", MakeJpeg(tooHigh), false},
      {"end of image first", endFirst, false},
      {"six fill bytes", fill, false},
      {"101 segments", manySegments, false},
      {"too short", MakeJpeg({}).substr(0, 99), false},
      {"cut before scan", MakeJpeg(longComment).substr(0, 120), false},
      {"above 1 MiB", big, false},
  };
  for (const Case& c : cases) {
    auto h = std::make_unique<JpegHeader>();
    EXPECT_EQ(ParseJpeg(U(c.bytes), N(c.bytes), h.get()), c.ok) << c.name;
  }
}

// ---- Feature texts -------------------------------------------------------------------------

std::string Table(int entries) {
  // Renders the first entries of the colour table as decimal component values run together, so
  // Table(2) is "102030112131".
  std::string s;
  for (int i = 0; i < entries; ++i) {
    const std::string e = Entry(i);
    for (char c : e) s += std::to_string(static_cast<unsigned char>(c));
  }
  return s;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ImageHeadersTest, FeatureTexts) {
  GifHeader gif;
  const std::string gifBytes = MakeGif({});
  ASSERT_TRUE(ParseGif(U(gifBytes), N(gifBytes), &gif));
  QrvString text("P");
  ASSERT_TRUE(GifFeatureText(text, gif, -10, 10));
  // GifFeatureText appends to what text already holds, here "P". The offsets shift the size: 300 -
  // 10 = 290 and 200 + 10 = 210. The 16 table entries are followed by "000" for each of the 240
  // entries up to 256.
  EXPECT_EQ(Str(text), "P290210" + Table(16) + Repeat("000", 240));

  PngHeader png;
  const std::string pngBytes = MakePng({});
  ASSERT_TRUE(ParsePng(U(pngBytes), N(pngBytes), &png));
  text = "";
  ASSERT_TRUE(PngFeatureText(text, png, 0, 0));
  // For PNG the palette follows the dimensions without padding.
  EXPECT_EQ(Str(text), "300200" + Table(16));  // up to 30 entries without ancillary chunks

  PngSpec withChunks;
  withChunks.ancillary = {{"gAMA", std::string("\0\0\xB1\x8F", 4)}, {"tEXt", std::string("k\0v", 3)}, {"sRGB", "\x01"}};
  const std::string chunkBytes = MakePng(withChunks);
  ASSERT_TRUE(ParsePng(U(chunkBytes), N(chunkBytes), &png));
  EXPECT_EQ(png.ancillaryCount, 3);
  text = "";
  ASSERT_TRUE(PngFeatureText(text, png, 10, 0));
  const std::string raw = std::string(32, '\0') + std::string("\0\0\xB1\x8F", 4) +
                          std::string(4, '\0') + "\x01" + std::string("k\0v", 3);
  // With ancillary chunks and a width offset of 10, only 10 palette entries appear. Raw bytes
  // follow them: 32 zeros, the gAMA data, 4 zeros, the sRGB byte and the tEXt data, an order that
  // differs from that of the chunks in the file.
  EXPECT_EQ(Str(text), "310200" + Table(10) + raw);

  PngSpec truecolour;
  truecolour.colourType = 2;
  truecolour.paletteEntries = 0;
  const std::string trueBytes = MakePng(truecolour);
  PngHeader noPalette;
  ASSERT_TRUE(ParsePng(U(trueBytes), N(trueBytes), &noPalette));
  // A PNG without a palette gives no feature text.
  EXPECT_FALSE(PngFeatureText(text, noPalette, 0, 0));

  JpegSpec commented;
  commented.comment = "hi\xFF";
  const std::string jpegBytes = MakeJpeg(commented);
  auto jpeg = std::make_unique<JpegHeader>();
  ASSERT_TRUE(ParseJpeg(U(jpegBytes), N(jpegBytes), jpeg.get()));
  text = "";
  ASSERT_TRUE(JpegFeatureText(text, *jpeg));
  // The comment's bytes, 0xFF included, appear unescaped after the leading "00".
  EXPECT_EQ(Str(text), "00hi\xFF 1 2 0 NoXthumbNail NoYthumbNail 8 c Baseline 01231123 00");

  JpegSpec oneTable;
  oneTable.huffmanTables = 1;
  const std::string oneBytes = MakeJpeg(oneTable);
  jpeg = std::make_unique<JpegHeader>();
  ASSERT_TRUE(ParseJpeg(U(oneBytes), N(oneBytes), jpeg.get()));
  EXPECT_FALSE(JpegFeatureText(text, *jpeg));  // fewer than two coding tables
}

// ---- Thumbprints of messages ---------------------------------------------------------------

struct Part {
  std::string headers;  // without the transfer encoding
  std::string body;     // raw bytes, sent in base64
};

// Builds a multipart/related message with boundary "b". An optional text/html part comes first,
// then each part with its own headers, a base64 transfer encoding and its encoded body.
std::unique_ptr<QrvMessage> Message(const std::string& html, const std::vector<Part>& parts) {
  std::string text =
      "Subject: t\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n";
  if (!html.empty()) text += "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
  for (const Part& p : parts) {
    QrvString b64;
    Utils::base64Encode(p.body.data(), N(p.body), &b64);
    text += "--b\r\n" + p.headers + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Str(b64) + "\r\n";
  }
  text += "--b--\r\n";
  return std::make_unique<QrvMessage>(text.data(), N(text));
}

// The Content-ID equals the name, so html with src="cid:NAME" refers to the part. The type stays
// image/gif whatever the bytes are.
Part Inline(const std::string& name, const std::string& bytes) {
  return {"Content-Type: image/gif; name=\"" + name + "\"\r\nContent-ID: <" + name + ">", bytes};
}
// No image content type is given, so only the file name and the bytes can mark the part as an
// image.
Part Attached(const std::string& name, const std::string& bytes) {
  return {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
              name + "\"",
          bytes};
}

// Copies the table into a sorted std::map so keys can be counted and their values looked up.
std::map<std::string, std::string> Keys(const QrvStringMap& table) {
  std::map<std::string, std::string> out;
  std::unique_ptr<QrvStringVector> keys(table.Keys());
  for (int32_t i = 0; i < keys->Count(); ++i) out[Str(*keys->At(i))] = table.Get(keys->At(i)->CStr());
  return out;
}

// Expected keys are computed with the same digest function, so the tests check the feature text
// each image produces.
std::string Digest(const std::string& text) { return Str(ThumbprintDigest(text.data(), N(text))); }

TEST(AddImageThumbprintsTest, GifGivesNineShiftedPairsInTheCollaborativeProfile) {
  auto m = Message("<img src=\"cid:a.gif\">", {Inline("a.gif", MakeGif({}))});
  QrvStringMap table;
  ASSERT_TRUE(AddImageThumbprints(m.get(), true, true, &table, 0));
  const auto keys = Keys(table);
  // Nine width and height shifts of -10, 0 and +10 each give an IM key and a CT key, 18 in all.
  // Keys are numbered from 0, x before y, with IM even and CT odd. The profile text (embedded,
  // count 01, "empty", feature "img\n") precedes the feature text.
  ASSERT_EQ(keys.size(), 18u);
  const std::string profile = "embedded01emptyimg\n";
  int n = 0;
  for (int x : {290, 300, 310}) {
    for (int y : {190, 200, 210}) {
      const std::string im = "IMgif." + std::to_string(n), ct = "CTgif." + std::to_string(n + 1);
      ASSERT_TRUE(keys.count(im) && keys.count(ct)) << im;
      const std::string text =
          profile + std::to_string(x) + std::to_string(y) + Table(16) + Repeat("000", 240);
      EXPECT_EQ(keys.at(im), Digest(text)) << im;
      // The CT value is the IM digest with its first character replaced by the type letter, G for
      // GIF.
      EXPECT_EQ(keys.at(ct), "G" + keys.at(im).substr(1)) << ct;
      n += 2;
    }
  }

  QrvStringMap automatic;
  ASSERT_TRUE(AddImageThumbprints(m.get(), true, false, &automatic, 0));
  const auto two = Keys(automatic);
  ASSERT_EQ(two.size(), 2u);
  // With the third flag false only the unshifted pair is produced. IMgif.8 is the fifth pair, with
  // x 300 and y 200.
  EXPECT_EQ(two.at("IMgif.0"), keys.at("IMgif.8"));  // the unshifted variant
}

TEST(AddImageThumbprintsTest, ImagesThatGiveNoKeys) {
  GifSpec small;
  // Each image counts as inline, yet none gives keys. 50 by 50 is below the size range. The others
  // lack a colour table or a palette, end inside the 104-byte comment segment (cut at 110), or are
  // BMP.
  small.width = small.height = 50;
  GifSpec noTable;
  noTable.globalTable = false;
  PngSpec truecolour;
  truecolour.colourType = 2;
  truecolour.paletteEntries = 0;
  JpegSpec longComment;
  longComment.comment = std::string(100, 'c');
  const std::pair<const char*, std::string> images[] = {
      {"small.gif", MakeGif(small)},
      {"plain.gif", MakeGif(noTable)},
      {"true.png", MakePng(truecolour)},
      {"broken.jpg", MakeJpeg(longComment).substr(0, 110)},
      {"unknown.bmp", "BM" + std::string(100, '\0')},
  };
  for (const auto& [name, bytes] : images) {
    auto m = Message("", {Inline(name, bytes)});
    ASSERT_EQ(m->getInlineImageTypes().Count(), 1) << name;
    QrvStringMap table;
    EXPECT_FALSE(AddImageThumbprints(m.get(), true, true, &table, 0)) << name;
    EXPECT_EQ(table.Count(), 0) << name;
  }
}

TEST(AddImageThumbprintsTest, JfifJpegGivesOnePairWhateverTheProfile) {
  auto m = Message("<p>Some visible text</p>", {Inline("p.jpg", MakeJpeg({}))});
  for (bool profile : {true, false}) {
    QrvStringMap table;
    ASSERT_TRUE(AddImageThumbprints(m.get(), true, profile, &table, 0));
    const auto keys = Keys(table);
    ASSERT_EQ(keys.size(), 2u);
    // The JPEG text is the same for both profile flags. "notempty" reflects the visible html text,
    // and nothing stands between it and the JPEG feature text.
    const std::string text =
        "embedded01notempty" + std::string("001 2 0 NoXthumbNail NoYthumbNail 8 c Baseline 01231123 00");
    EXPECT_EQ(keys.at("IMjpg.0"), Digest(text));
    EXPECT_EQ(keys.at("CTjpg.1"), "J" + keys.at("IMjpg.0").substr(1));
  }
}

TEST(AddImageThumbprintsTest, ExifJpegFallsBackToTheProfileText) {
  JpegSpec exif;
  exif.exif = true;
  auto m = Message("", {Attached("photo.jpg", MakeJpeg(exif))});
  QrvStringMap table;
  // Without a JFIF segment every IM value is the digest of the profile text alone. That text reads
  // "nohtml" because the message has no html part, and there are still nine pairs with J in each
  // CT value.
  ASSERT_TRUE(AddImageThumbprints(m.get(), false, true, &table, 0));
  const auto keys = Keys(table);
  ASSERT_EQ(keys.size(), 18u);
  const std::string digest = Digest("attached01nohtml");
  for (int n = 0; n < 18; n += 2) {
    EXPECT_EQ(keys.at("IM." + std::to_string(n)), digest);
    EXPECT_EQ(keys.at("CT." + std::to_string(n + 1)), "J" + digest.substr(1));
  }
  QrvStringMap automatic;
  ASSERT_TRUE(AddImageThumbprints(m.get(), false, false, &automatic, 0));
  EXPECT_EQ(Keys(automatic).size(), 2u);
  EXPECT_EQ(Keys(automatic).count("IM.0"), 1u);
}

TEST(AddImageThumbprintsTest, LargestImageOfTheOriginIsUsed) {
  GifSpec wide;
  wide.width = 600;
  // The expected key shows that b.gif wins. It is 400 wide against a.gif's 600, but its 32-entry
  // table makes its file 48 bytes longer.
  GifSpec bigger = wide;  // the same dimensions, one more colour table bit: the larger file
  bigger.width = 400;
  bigger.sizeBits = 4;
  auto m = Message("<b>hi</b>",
                   {Inline("a.gif", MakeGif(wide)), Inline("b.gif", MakeGif(bigger)),
                    Attached("c.gif", MakeGif({})), Attached("d.pdf", "%PDF-1.4" + std::string(30, ' '))});
  ASSERT_EQ(m->getInlineImageTypes().Count(), 2);
  ASSERT_EQ(m->getAttachmentImageTypes().Count(), 1);  // the PDF is no image
  QrvStringMap inlineTable, attachedTable;
  // The last argument makes the first key index 4. Inline and attached images are counted apart:
  // 02 inline and 01 attached.
  ASSERT_TRUE(AddImageThumbprints(m.get(), true, false, &inlineTable, 4));
  ASSERT_TRUE(AddImageThumbprints(m.get(), false, false, &attachedTable, 0));
  const auto inlineKeys = Keys(inlineTable);
  const std::string profile = "embedded02empty";  // "hi" is shorter than six bytes
  // The 32 table entries are padded with 224 "000" groups to 256.
  EXPECT_EQ(inlineKeys.at("IMgif.4"), Digest(profile + "400200" + Table(32) + Repeat("000", 224)));
  EXPECT_EQ(inlineKeys.count("CTgif.5"), 1u);
  EXPECT_EQ(Keys(attachedTable).at("IMgif.0"),
            Digest("attached01empty300200" + Table(16) + Repeat("000", 240)));
}

TEST(AddImageThumbprintsTest, PngWithPalette) {
  auto m = Message("", {Inline("p.png", MakePng({}))});
  QrvStringMap table;
  ASSERT_TRUE(AddImageThumbprints(m.get(), true, false, &table, 0));
  // The PNG text is unpadded, and "nohtml" reflects that the message has no html part.
  EXPECT_EQ(Keys(table).at("IMpng.0"), Digest("embedded01nohtml300200" + Table(16)));
  EXPECT_EQ(Keys(table).at("CTpng.1")[0], 'P');
  EXPECT_FALSE(AddImageThumbprints(m.get(), false, true, &table, 0));  // no attachments
  // A null message gives false.
  EXPECT_FALSE(AddImageThumbprints(nullptr, true, true, &table, 0));
}

TEST(ImageProfileTextTest, ContextOfTheMessage) {
  auto none = Message("", {});
  // The count is printed with two digits. "nohtml" marks a message without html, "notempty" marks
  // visible text, and a link adds the feature "href\n".
  EXPECT_EQ(Str(ImageProfileText(true, 3, none.get())), "embedded03nohtml");
  auto links = Message("<a href=x>Click here now</a>", {});
  EXPECT_EQ(Str(ImageProfileText(false, 12, links.get())), "attached12notemptyhref\n");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "<font face=x>";  // a feature list of 1,500 bytes
  auto longList = Message(many + "text", {});
  // The 300 font tags push the feature list beyond what is kept, so only the base text remains.
  // The four bytes of "text" still count as empty.
  EXPECT_EQ(Str(ImageProfileText(true, 1, longList.get())), "embedded01empty");
}

// ---- File signatures -----------------------------------------------------------------------

TEST(FileSignatureTest, MatchesCommonFormats) {
  // A zip local-header signature and 26 zero bytes complete the 30-byte fixed header. The entry
  // name "[Content_Types].xml" follows, which makes the match docx rather than zip.
  std::string docx = "PK\x03\x04" + std::string(26, '\0') + "[Content_Types].xml";
  struct Case {
    std::string bytes;
    const char* category;  // null: no match
    const char* extension;
  } cases[] = {
      {"%PDF-1.7\n", "document", "pdf"},
      {docx, "document", "docx"},
      {"PK\x03\x04" + std::string(40, 'x'), "archive", "zip"},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "document", "doc"},
      {"MZ\x90", "executable", "exe"},
      {"\x7F" "ELF\x02", "executable", "elf"},
      {MakePng({}), "image", "png"},
      {MakeJpeg({}), "image", "jpg"},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "audio", "wav"},
      {"hello world", nullptr, nullptr},
      {"P", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Category starts as "unchanged" so a failed match can be seen to leave it untouched. Any
    // match must also fill description.
    QrvString category("unchanged"), extension, description;
    const bool matched = MatchFileSignature(U(c.bytes), N(c.bytes), category, extension, description);
    EXPECT_EQ(matched, c.category != nullptr) << c.bytes;
    if (c.category == nullptr) {
      EXPECT_EQ(Str(category), "unchanged");
      continue;
    }
    EXPECT_EQ(Str(category), c.category) << c.bytes;
    EXPECT_EQ(Str(extension), c.extension) << c.bytes;
    EXPECT_FALSE(description.IsEmpty());
  }
  // Only the first 40 bytes are looked at: a docx marker cut there still reads as docx
  // ("[Content_" starts at 30), a signature past them is not seen.
  QrvString category, extension, description;
  EXPECT_TRUE(MatchFileSignature(U(docx), 40, category, extension, description));
  EXPECT_EQ(Str(extension), "docx");
}

// The text attachment matches no signature and is left out. The lists therefore hold two entries
// in attachment order: pdf, then zip as an archive.
TEST(FileSignatureTest, MessageListsSignaturesOfAttachments) {
  auto m = Message("", {Attached("r.pdf", "%PDF-1.4 xxxxxxxxxxxxxxxxxxxxx"), Attached("n.txt", "plain text here"),
                        Attached("a.zip", "PK\x03\x04zzzzzzzzzzzzzzzzzzzzzz")});
  ASSERT_EQ(m->getAttachmentCategories().Count(), 2);
  EXPECT_EQ(Str(*m->getAttachmentExtensions().At(0)), "pdf");
  EXPECT_EQ(Str(*m->getAttachmentExtensions().At(1)), "zip");
  EXPECT_EQ(Str(*m->getAttachmentCategories().At(1)), "archive");
}

}  // namespace

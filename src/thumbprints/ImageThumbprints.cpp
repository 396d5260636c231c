// Which objects are images, and the "IM"/"CT" thumbprints of the largest one.
#include "thumbprints/ImageThumbprints.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "thumbprints/HtmlTextRenderer.h"
#include "thumbprints/ImageHeaders.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

constexpr int32_t kMinImageLength = 16;      // objects of 15 bytes or fewer are never images
constexpr int32_t kSignatureWindow = 13;     // header bytes the signatures look at
constexpr int32_t kMinVisibleHtml = 6;       // shorter visible HTML counts as "empty"
constexpr int32_t kMaxFeatureList = 1000;    // longer HTML feature lists are left out
constexpr int kShiftStep = 10;               // dimension shifts of the collaborative profile

struct ExtensionType {
  const char* extension;
  int type;
};

// Several extensions share one type (jpg/jpeg, tif/tiff, pnm/pgm/ppm); the first match in the
// table decides.
constexpr ExtensionType kExtensions[] = {
    {"bmp", kImageBmp},  {"jpg", kImageJpeg}, {"jpeg", kImageJpeg}, {"gif", kImageGif},
    {"png", kImagePng},  {"mng", kImageMng},  {"jng", kImageMng},   {"ico", kImageIco},
    {"tiff", kImageTiff}, {"tif", kImageTiff}, {"tga", kImageTga},  {"pcx", kImagePcx},
    {"wbmp", kImageWbmp}, {"wmf", kImageWmf}, {"emf", kImageWmf},   {"j2k", kImageJp2},
    {"jp2", kImageJp2},  {"jbg", kImageJbig}, {"jpc", kImageJpc},   {"j2c", kImageJpc},
    {"pgx", kImagePgx},  {"ras", kImageRas},  {"pnm", kImagePnm},   {"pgm", kImagePnm},
    {"ppm", kImagePnm}};

bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    // Case folding is ASCII-only, and both strings must end together, so "jpeg" does not match
    // "jpg".
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// The image type of an extension, 0 when it is not an image extension.
int ExtensionImageType(const char* extension) {
  for (const ExtensionType& e : kExtensions)
    if (EqualsNoCase(extension, e.extension)) return e.type;
  return kImageNone;
}

// The image type of the first header bytes (at most kSignatureWindow), 0 when none fits.
int MagicImageType(const uint8_t* b, int32_t length) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const int32_t n = length < kSignatureWindow ? length : kSignatureWindow;
  // The first check that hits wins; TIFF needs only "II" or "MM", so any content starting with
  // those letters counts as TIFF.
  if (n >= 2 && ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) return kImageTiff;
  if (n >= 8 && std::memcmp(b, kPng, 8) == 0) return kImagePng;
  if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return kImageGif;
  // BMP needs "BM" and zero bytes at offsets 6 to 9.
  if (n >= 10 && b[0] == 'B' && b[1] == 'M' && b[6] == 0 && b[7] == 0 && b[8] == 0 && b[9] == 0)
    return kImageBmp;
  // JPEG needs FF D8 followed by an FF E0 to FF EF application marker.
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] >= 0xE0 && b[3] <= 0xEF)
    return kImageJpeg;
  return kImageNone;
}

struct Chosen {
  int type = kImageNone;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
};

// The largest JPEG, GIF or PNG of the list (the earlier one on equal sizes).
Chosen ChooseImage(QrvMessage* message, bool inlineImages) {
  const QrvStringVector& types =
      inlineImages ? message->getInlineImageTypes() : message->getAttachmentImageTypes();
  const QrvStringVector& indexes =
      inlineImages ? message->getInlineImageIndexes() : message->getAttachmentImageIndexes();
  Chosen best;
  // Walks the two parallel lists up to the shorter one; other image types are skipped however
  // large they are.
  for (int32_t i = 0; i < types.Count() && i < indexes.Count(); ++i) {
    const int type = types.At(i)->ToInt(kImageNone);
    if (type != kImageJpeg && type != kImageGif && type != kImagePng) continue;
    int32_t length = 0;
    const int32_t index = indexes.At(i)->ToInt(-1);
    const char* content = inlineImages ? message->getInlineContent(index, &length)
                                       : message->getAttachmentContent(index, &length);
    // The strict comparison keeps the earlier image on equal lengths; when nothing qualifies, type
    // stays kImageNone.
    if (content == nullptr || length <= 0 || length <= best.length) continue;
    best = {type, reinterpret_cast<const uint8_t*>(content), length};
  }
  return best;
}

// "IM<name>.<n>" gets the digest of the text, "CT<name>.<n+1>" the same with the type
// letter in front.
void AddKeyPair(QrvStringMap* table, const char* typeName, char typeLetter, const QrvString& text,
                int* counter) {
  const QrvString digest = ThumbprintDigest(text);
  QrvString flagged(digest);
  // The two keys share the digest except its first character, which carries the type letter.
  flagged.SetCharAt(0, typeLetter);
  char key[32];
  // Each pair uses two counter values: from 0 this gives "IMgif.0" and "CTgif.1", and the next
  // pair starts at 2.
  std::snprintf(key, sizeof key, "IM%s.%d", typeName, (*counter)++);
  table->Set(key, digest.CStr());
  std::snprintf(key, sizeof key, "CT%s.%d", typeName, (*counter)++);
  table->Set(key, flagged.CStr());
}

}  // namespace

bool RecogniseImage(const char* name, const uint8_t* bytes, int32_t length, int* outType,
                    bool* outSameType) {
  if (bytes == nullptr || length < kMinImageLength) return false;
  int extensionType = kImageNone;
  // A name containing "noname" counts as no name, so only the content decides.
  if (name != nullptr && name[0] != '\0' && std::strstr(name, "noname") == nullptr) {
    const char* dot = std::strrchr(name, '.');
    // With no dot or a trailing dot there is no extension; a known-length extension outside
    // kExtensions rejects the object even if its bytes look like an image.
    if (dot != nullptr && dot[1] != '\0') {
      extensionType = ExtensionImageType(dot + 1);
      if (extensionType == kImageNone) return false;  // a named document, archive, ...
    }
  }
  const int magicType = MagicImageType(bytes, length);
  // The content signature wins: "a.png" with JPEG bytes gives type 2 and outSameType false.
  if (outType != nullptr) *outType = magicType != kImageNone ? magicType : extensionType;
  if (outSameType != nullptr) *outSameType = magicType != kImageNone && magicType == extensionType;
  return true;
}

QrvString ImageProfileText(bool inlineImages, int count, QrvMessage* message) {
  QrvString text(inlineImages ? "embedded" : "attached");
  char digits[16];
  // At least two digits: 3 gives "03" and 123 gives "123".
  std::snprintf(digits, sizeof digits, "%02d", count);
  text.Append(digits);
  if (message == nullptr || !message->hasHtml()) {
    text.Append("nohtml");
    return text;
  }
  text.Append(message->getRenderedText(0).Length() < kMinVisibleHtml ? "empty" : "notempty");
  HtmlTextRenderer* renderer = message->getHtmlRenderer();
  if (renderer != nullptr) {
    const QrvString& features = renderer->FeatureList();
    // A feature list of 1,000 bytes or more is left out entirely.
    if (features.Length() < kMaxFeatureList) text.Append(features);
  }
  return text;
}

bool AddImageThumbprints(QrvMessage* message, bool inlineImages, bool profile, QrvStringMap* table,
                         int counter) {
  if (message == nullptr || table == nullptr) return false;
  const QrvStringVector& types =
      inlineImages ? message->getInlineImageTypes() : message->getAttachmentImageTypes();
  if (types.Count() == 0) return false;
  const Chosen image = ChooseImage(message, inlineImages);
  if (image.type == kImageNone) return false;

  // The records are large (colour tables, coding tables): keep them off the stack.
  std::unique_ptr<JpegHeader> jpeg;
  std::unique_ptr<GifHeader> gif;
  std::unique_ptr<PngHeader> png;
  bool parsed = false;
  if (image.type == kImageJpeg) {
    jpeg = std::make_unique<JpegHeader>();
    parsed = ParseJpeg(image.bytes, image.length, jpeg.get());
  } else if (image.type == kImageGif) {
    gif = std::make_unique<GifHeader>();
    parsed = ParseGif(image.bytes, image.length, gif.get());
  } else {
    png = std::make_unique<PngHeader>();
    parsed = ParsePng(image.bytes, image.length, png.get());
  }
  // A failed parse adds no keys.
  if (!parsed) return false;

  const QrvString profileText = ImageProfileText(inlineImages, types.Count(), message);
  // counter is a copy here; first lets the result show whether any key was added.
  const int first = counter;
  if (jpeg != nullptr) {
    QrvString text(profileText);
    // A JPEG gives a single pair with no shifted variants.
    if (JpegFeatureText(text, *jpeg)) {
      AddKeyPair(table, "jpg", 'J', text, &counter);
      return true;
    }
  }
  // Shifted variants: the same image a few pixels larger or smaller still matches one.
  const int shift = profile ? kShiftStep : 0;
  const char* typeName = gif != nullptr ? "gif" : png != nullptr ? "png" : "";
  const char typeLetter = gif != nullptr ? 'G' : png != nullptr ? 'P' : 'J';
  // With the profile, x and y each take -10, 0 and 10, giving nine texts; otherwise both stay 0
  // and give one.
  for (int x = -shift; x <= shift; x += kShiftStep) {
    for (int y = -shift; y <= shift; y += kShiftStep) {
      QrvString text(profileText);
      if (gif != nullptr) {
        // Sizes outside 100..1024 or a table size out of range skip the variant, so no key is
        // added for it.
        if (!SizeInRange(gif->width, gif->height) || !GifFeatureText(text, *gif, x, y)) continue;
      } else if (png != nullptr) {
        if (!SizeInRange(png->width, png->height) || !PngFeatureText(text, *png, x, y)) continue;
      }
      AddKeyPair(table, typeName, typeLetter, text, &counter);
    }
  }
  return counter > first;
}

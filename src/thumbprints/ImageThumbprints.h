// Image recognition, image thumbprints and the file signatures of attachments.
//
// An image thumbprint is not a digest of the image bytes: it digests a short text that
// describes the header of the largest JPEG, GIF or PNG of the message (dimensions rounded
// to tens, colour table, coding tables, ancillary chunks) together with its context
// (embedded or attached, number of images, the HTML body and its tricks). Images whose
// headers and context agree share a thumbprint even when their pixels differ.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

class QrvMessage;
class QrvStringMap;

// Image types; 14 has no extension and keeps its place.
enum ImageType : int {
  kImageNone = 0,
  kImageBmp = 1,
  kImageJpeg = 2,
  kImageGif = 3,
  kImagePng = 4,
  kImageMng = 5,
  kImageIco = 6,
  kImageTiff = 7,
  kImageTga = 8,
  kImagePcx = 9,
  kImageWbmp = 10,
  kImageWmf = 11,
  kImageJp2 = 12,
  kImageJbig = 13,
  kImageJpc = 15,
  kImagePgx = 16,
  kImageRas = 17,
  kImagePnm = 18,
};

// Decides whether an object (file name or null, content bytes) is an image. Returns true
// when the object is claimed; *outType receives the image type (0 when none is found) and
// *outSameType whether the content's magic type equals the extension's type. Output
// pointers may be null.
//
// Not claimed: no bytes, 15 bytes or fewer, or a usable name (not empty, without
// "noname") whose extension is not an image extension. Everything else is claimed, so an
// object without a usable name is always claimed (possibly with type 0).
bool RecogniseImage(const char* name, const uint8_t* bytes, int32_t length, int* outType,
                    bool* outSameType);

// Adds the "IM"/"CT" keys of the largest JPEG, GIF or PNG among the message's inline
// (inlineImages) or attached images to table, numbering keys from counter on. profile
// true is the collaborative profile (nine shifted variants of GIF and PNG texts), false
// the automatic one (one). True when at least one key was added.
bool AddImageThumbprints(QrvMessage* message, bool inlineImages, bool profile, QrvStringMap* table,
                         int counter);

// The context part of an image text: "embedded"/"attached", the image count as two digits
// at least, "nohtml"/"empty"/"notempty" and the HTML feature list (when shorter than
// 1,000 bytes).
QrvString ImageProfileText(bool inlineImages, int count, QrvMessage* message);

// Matches the first bytes of a file (at most 40 are looked at) against the file-signature
// table. On a match fills category, extension and description and returns true; otherwise
// returns false and leaves them unchanged.
bool MatchFileSignature(const uint8_t* bytes, int32_t length, QrvString& category,
                        QrvString& extension, QrvString& description);

// The file-signature table of attachments: category, usual extension and description of
// the common document, archive, executable, image and media formats, recognised by the
// magic bytes at the start of the content.
#include <cstring>

#include "thumbprints/ImageThumbprints.h"

namespace {

constexpr int32_t kSignatureBytes = 40;  // only the first 40 bytes of a file are looked at

struct FileSignature {
  int32_t offset;          // where the magic bytes start
  const char* magic;       // the bytes (may hold zero bytes; see length)
  int32_t length;
  const char* category;
  const char* extension;
  const char* description;
};

#define SIG(offset, magic, category, extension, description) \
  {offset, magic, static_cast<int32_t>(sizeof(magic) - 1), category, extension, description}

// First match wins: the more specific rows come before the general ones they refine
// (an Office Open XML or OpenDocument file is also a ZIP archive).
constexpr FileSignature kSignatures[] = {
    SIG(0, "%PDF-", "document", "pdf", "PDF document"),
    SIG(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "document", "doc", "Compound File (Office 97-2003 document)"),
    SIG(0, "{\\rtf", "document", "rtf", "Rich Text Format document"),
    SIG(0, "%!PS", "document", "ps", "PostScript document"),
    SIG(30, "[Content_", "document", "docx", "Office Open XML document"),
    SIG(30, "mimetypeapplication/vnd.oasis", "document", "odt", "OpenDocument document"),
    SIG(0, "PK\x03\x04", "archive", "zip", "ZIP archive"),
    SIG(0, "PK\x05\x06", "archive", "zip", "ZIP archive (empty)"),
    SIG(0, "Rar!\x1A\x07", "archive", "rar", "RAR archive"),
    SIG(0, "7z\xBC\xAF\x27\x1C", "archive", "7z", "7-Zip archive"),
    SIG(0, "\x1F\x8B", "archive", "gz", "gzip compressed data"),
    SIG(0, "BZh", "archive", "bz2", "bzip2 compressed data"),
    SIG(0, "\xFD" "7zXZ", "archive", "xz", "xz compressed data"),
    SIG(0, "MSCF", "archive", "cab", "Cabinet archive"),
    SIG(0, "MZ", "executable", "exe", "DOS/Windows executable"),
    SIG(0, "\x7F" "ELF", "executable", "elf", "ELF executable"),
    SIG(0, "\xCA\xFE\xBA\xBE", "executable", "class", "Java class or Mach-O universal binary"),
    SIG(0, "\xCF\xFA\xED\xFE", "executable", "macho", "Mach-O executable"),
    SIG(0, "#!", "executable", "sh", "script with interpreter line"),
    SIG(0, "\x89PNG\r\n\x1A\n", "image", "png", "PNG image"),
    SIG(0, "GIF87a", "image", "gif", "GIF image"),
    SIG(0, "GIF89a", "image", "gif", "GIF image"),
    SIG(0, "\xFF\xD8\xFF", "image", "jpg", "JPEG image"),
    SIG(0, "II*\0", "image", "tif", "TIFF image (little-endian)"),
    SIG(0, "MM\0*", "image", "tif", "TIFF image (big-endian)"),
    SIG(0, "BM", "image", "bmp", "Windows bitmap"),
    SIG(0, "\0\0\1\0", "image", "ico", "Windows icon"),
    SIG(8, "WEBP", "image", "webp", "WebP image"),
    SIG(8, "WAVE", "audio", "wav", "WAVE audio"),
    SIG(8, "AVI ", "video", "avi", "AVI video"),
    SIG(0, "ID3", "audio", "mp3", "MP3 audio with ID3 tag"),
    SIG(0, "OggS", "audio", "ogg", "Ogg media"),
    SIG(0, "fLaC", "audio", "flac", "FLAC audio"),
    SIG(4, "ftyp", "video", "mp4", "ISO media (MP4, QuickTime)"),
    SIG(0, "\x1A\x45\xDF\xA3", "video", "mkv", "Matroska / WebM video"),
    SIG(0, "<?xml", "text", "xml", "XML document"),
    SIG(0, "BEGIN:VCARD", "text", "vcf", "vCard"),
    SIG(0, "BEGIN:VCALENDAR", "text", "ics", "iCalendar"),
};

#undef SIG

}  // namespace

bool MatchFileSignature(const uint8_t* bytes, int32_t length, QrvString& category,
                        QrvString& extension, QrvString& description) {
  if (bytes == nullptr || length <= 0) return false;
  const int32_t n = length < kSignatureBytes ? length : kSignatureBytes;
  for (const FileSignature& s : kSignatures) {
    if (s.offset + s.length > n) continue;
    if (std::memcmp(bytes + s.offset, s.magic, static_cast<size_t>(s.length)) != 0) continue;
    category.Assign(s.category);
    extension.Assign(s.extension);
    description.Assign(s.description);
    return true;
  }
  return false;
}

// Reading the configuration archive.
//
// Threat model: the answer comes over plain HTTP from a server the user does not control.
// The caller refuses answers over kMaxArchiveAnswer before they get here; expat checks
// well-formedness and guards against entity expansion; the XML reader bounds the nesting
// depth. Every collected text is bounded by the answer's length, and the MD5 check runs once
// per file over its decoded bytes.
#include "net/ConfigArchive.h"

#include <cstring>

#include "model/QrvXmlParserEx.h"
#include "model/TransferEncodings.h"
#include "net/QrvMd5.h"

namespace {

class ArchiveReader : public QrvXmlParserEx {
 public:
  explicit ArchiveReader(ConfigArchive& archive) : m_archive(archive) {}

  // Character data goes to the most recent file while collecting, nowhere else.
  void characterData(const char* data, int32_t length) override {
    if (m_collecting && data != nullptr && length > 0)
      m_archive.files.back().content.append(data, static_cast<size_t>(length));
  }

  void beginElement(xmlTag* tag) override {
    if (strcmp(tag->name.CStr(), "archive") == 0) {
      for (const auto& [name, value] : tag->attributes) m_archive.attributes[name] = value;
    }
    if (strcmp(tag->name.CStr(), "file") == 0) {
      m_archive.files.push_back(ArchiveFile{tag->attributes, std::string()});
      m_collecting = true;
    } else {
      m_collecting = false;
    }
  }

  void endElement(xmlTag*) override { m_collecting = !m_archive.files.empty(); }

 private:
  ConfigArchive& m_archive;
  bool m_collecting = false;
};

}  // namespace

const char* ConfigArchive::Attribute(const char* name) const {
  auto it = attributes.find(name != nullptr ? name : "");
  return it != attributes.end() ? it->second.c_str() : nullptr;
}

bool ArchiveFilePasses(const ArchiveFile& file) {
  auto md5 = file.attributes.find("md5");
  if (md5 == file.attributes.end()) return true;
  QrvString decoded;
  if (!Utils::base64Decode(file.content.data(), static_cast<int32_t>(file.content.size()),
                           &decoded))
    return false;
  QrvString digest = QrvMd5::HexDigest(decoded.CStr(), decoded.Length());
  return md5->second == digest.CStr();
}

bool ParseArchive(const char* text, int32_t length, ConfigArchive& out) {
  out = ConfigArchive();
  ArchiveReader reader(out);
  reader.parse(text, length);
  out.wellFormed = reader.LastParseWellFormed();
  for (size_t i = 0; i < out.files.size(); ++i) {
    if (!ArchiveFilePasses(out.files[i])) {
      out.failedFile = static_cast<int32_t>(i);
      break;
    }
  }
  return out.wellFormed && out.failedFile < 0;
}

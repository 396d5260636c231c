// Cross-check of the MIME parser against Python's email package on the shared corpus of
// real messages: the pre-order tree of content types, the part count, each leaf's
// transfer-decoded body and the decoded subject.
//
// Python runs at test time (tests/data/model/mime_peer.py); without python3 or without the
// corpus the test is skipped. Where the two readers legitimately differ, the rule is one of
// the named tolerances below; everything else must match exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/QrvMessage.h"
#include "model/QrvMimeMultipart.h"

namespace {

namespace fs = std::filesystem;

struct Node {
  int depth = 0;
  std::string type;
  bool hasBody = false;
  std::string body;
  bool typeless = false;   // (system side) no usable Content-Type field
  bool inMultipart = false;
  std::string raw;         // (system side) raw body, or a multipart's whole text
  bool base64 = false;     // (system side) labelled base64
  size_t children = 0;     // (system side) parts of a multipart
};

// Messages whose structure legitimately differs, with the rule of this system that makes it
// differ; for them only the subject is compared and every view is computed.
const std::map<std::string, const char*> kStructureDiffers = {
    {"py-msg_33.txt", "a boundary given only in the extended form boundary*= is not read"},
    {"py-msg_37.txt", "a delimiter line directly after another one belongs to the next part"},
    {"py-msg_38.txt", "a delimiter line with trailing blanks is not a delimiter"},
    {"py-msg_39.txt", "a nested multipart reusing its parent's boundary is split by the parent"},
};

struct Record {
  bool hasSubject = false;
  std::string subject;
  std::vector<Node> nodes;
};

std::string FromHex(const std::string& hex) {
  if (hex == "+") return std::string();
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Printable(const std::string& bytes, size_t max = 60) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < max; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\x%02x", c);
      out += buf;
    }
  }
  return bytes.size() > max ? out + "..." : out;
}

fs::path CorpusDir() {
  const char* env = std::getenv("QRV_SHARED_DIR");
  return fs::path(env != nullptr && *env != '\0' ? env : QRV_SHARED_DIR) / "corpus";
}

bool HavePython() { return std::system("python3 -c 'import email' >/dev/null 2>&1") == 0; }

// Runs the peer over every file and parses its records.
std::map<std::string, Record> RunPeer(const std::vector<fs::path>& files) {
  std::string command = std::string("python3 '") + QRV_TEST_DATA + "/model/mime_peer.py'";
  for (const fs::path& f : files) command += " '" + f.string() + "'";
  std::map<std::string, Record> records;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return records;
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof(buf), pipe)) > 0;) text.append(buf, n);
  pclose(pipe);
  std::istringstream in(text);
  std::string line, name;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "MSG") {
      fields >> name;
    } else if (tag == "SUBJECT") {
      std::string hex;
      fields >> hex;
      records[name].hasSubject = hex != "-";
      if (hex != "-") records[name].subject = FromHex(hex);
    } else if (tag == "NODE") {
      Node node;
      std::string hex;
      fields >> node.depth >> node.type >> hex;
      node.type = FromHex(node.type);
      node.hasBody = hex != "-";
      if (node.hasBody) node.body = FromHex(hex);
      records[name].nodes.push_back(node);
    }
  }
  return records;
}

void Walk(QrvMimeBodyPart* part, int depth, bool inMultipart, std::vector<Node>& out) {
  Node node;
  node.depth = depth;
  node.inMultipart = inMultipart;
  const QrvString* type = part->getContentType();
  if (type == nullptr) {
    node.type = "text/plain";
    node.typeless = true;
  } else {
    const std::string t(type->CStr(), type->Length());
    node.type = t.substr(0, t.find_first_of(" ;\t"));
    for (char& c : node.type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  QrvMimeMultipart* multipart = part->getMultipart();
  if (multipart == nullptr) {
    const QrvString* decoded = part->getDecodedBody();
    node.hasBody = decoded != nullptr;
    if (decoded != nullptr) node.body.assign(decoded->CStr(), decoded->Length());
    const QrvString* encoding = part->getTransferEncoding();
    node.base64 = encoding != nullptr && encoding->EqualsNoCase("base64");
  } else {
    node.children = static_cast<size_t>(multipart->getPartCount());
  }
  std::unique_ptr<QrvString> raw(part->getBodyText());
  if (raw != nullptr) node.raw.assign(raw->CStr(), raw->Length());
  out.push_back(node);
  if (multipart == nullptr) return;
  for (int32_t i = 0; i < multipart->getPartCount(); ++i) Walk(multipart->getPart(i), depth + 1, true, out);
}

// Whitespace plays no part in the subject comparison: the message keeps the blank between
// two encoded words and turns folding into blanks, where Python drops or keeps them.
std::string WithoutWhite(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out.push_back(c);
  return out;
}

std::string CompareBody(const Node& sys, const std::string& body, const std::string& pyBody);

// Tolerance 5: a part keeps the first byte of the line break before the next delimiter,
// which Python leaves to the delimiter.
bool SameUpToLineBreak(const Node& sys, const std::string& body, const std::string& pyBody) {
  if (body == pyBody) return true;
  return sys.inMultipart && body.size() == pyBody.size() + 1 && body.compare(0, pyBody.size(), pyBody) == 0 &&
         (body.back() == '\r' || body.back() == '\n');
}

// Compares one node; returns an empty string or the reason for a mismatch.
std::string CompareNode(const Node& sys, const Node& py) {
  if (sys.depth != py.depth) return "depth " + std::to_string(sys.depth) + " vs " + std::to_string(py.depth);
  bool typeOk = sys.type == py.type;
  // Tolerance 1: text types other than HTML are stored as text/plain when their field has
  // parameters (the text/enriched rewrite), so they are read as plain text.
  if (!typeOk && sys.type == "text/plain" && py.type.rfind("text/", 0) == 0 && py.type != "text/html")
    typeOk = true;
  // Tolerance 2: a part without a Content-Type field is text/plain here, also inside a
  // multipart/digest, where Python defaults to message/rfc822.
  if (!typeOk && sys.typeless && py.type == "message/rfc822") typeOk = true;
  // Tolerance 3: a field naming no known media type (or none at all) counts as absent.
  if (!typeOk && py.type == "text/plain" && sys.type.find('/') == std::string::npos) typeOk = true;
  // Tolerance 9: a parameter written without its ';' is not part of the type here.
  if (!typeOk && py.type.compare(0, py.type.find_first_of(" \t"), sys.type) == 0) typeOk = true;
  if (!typeOk) return "type " + sys.type + " vs " + py.type;
  // Tolerance 4: an encapsulated message is a leaf here; Python parses it (not compared).
  if (!py.hasBody) return "";
  if (!sys.hasBody) return "no body here";
  return CompareBody(sys, sys.body, py.body);
}

// Compares a decoded body with Python's.
std::string CompareBody(const Node& sys, const std::string& body, const std::string& pyBody) {
  if (SameUpToLineBreak(sys, body, pyBody)) return "";
  if (sys.base64) {
    // Tolerance 6: an incomplete last Base64 group (one to three characters) decodes to
    // nothing here; Python pads it and decodes up to two more bytes.
    if (pyBody.size() > body.size() && pyBody.size() - body.size() <= 2 &&
        pyBody.compare(0, body.size(), body) == 0)
      return "";
    // Tolerance 7: a body labelled base64 that is not Base64 is decoded anyway here (bytes
    // outside the alphabet skipped); Python returns it undecoded, its lines joined.
    std::string joined;
    for (char c : sys.raw)
      if (c != '\r' && c != '\n') joined.push_back(c);
    if (joined == pyBody) return "";
  }
  return "body \"" + Printable(body) + "\" vs \"" + Printable(pyBody) + "\"";
}

// Walks both pre-order trees side by side.
void CompareTrees(const std::string& name, const std::vector<Node>& sys, const std::vector<Node>& py) {
  size_t i = 0, k = 0;
  for (; i < sys.size() && k < py.size(); ++i, ++k) {
    // Tolerance 8: a multipart whose delimiter never occurs (or that has no boundary) is
    // one part holding the whole text here; Python keeps the text as the multipart's body.
    if (sys[i].children == 1 && py[k].hasBody && py[k].type.rfind("multipart/", 0) == 0 &&
        i + 1 < sys.size() && sys[i + 1].children == 0) {
      EXPECT_EQ(sys[i].type, py[k].type) << name << " node " << i;
      EXPECT_EQ(CompareBody(sys[i], sys[i].raw, py[k].body), "") << name << " node " << i;
      ++i;  // the one part
      continue;
    }
    EXPECT_EQ(CompareNode(sys[i], py[k]), "") << name << " node " << i;
  }
  EXPECT_EQ(sys.size() - i, py.size() - k) << name << ": part count";
}

TEST(MimeCorpus, AgreesWithPythonEmail) {
  const fs::path dir = CorpusDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (!HavePython()) GTEST_SKIP() << "python3 with the email package is not installed";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const std::map<std::string, Record> peer = RunPeer(files);
  ASSERT_EQ(peer.size(), files.size()) << "the Python peer did not read every message";
  int compared = 0;
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
    const Record& py = peer.at(name);
    std::vector<Node> sys;
    Walk(&message, 0, false, sys);
    const char* trace = std::getenv("QRV_CORPUS_TRACE");  // a file name: print both trees
    if (trace != nullptr && name == trace) {
      for (const Node& n : sys) std::printf("sys %d %s %s\n", n.depth, n.type.c_str(), Printable(n.body, 120).c_str());
      for (const Node& n : py.nodes) std::printf("py  %d %s %s\n", n.depth, n.type.c_str(), Printable(n.body, 120).c_str());
    }
    if (kStructureDiffers.count(name) == 0) CompareTrees(name, sys, py.nodes);
    const QrvString* subject = message.getSubject();
    EXPECT_EQ(subject != nullptr, py.hasSubject) << name;
    if (subject != nullptr && py.hasSubject) {
      const QrvString& decoded = message.getDecodedSubject();
      EXPECT_EQ(WithoutWhite(std::string(decoded.CStr(), decoded.Length())), WithoutWhite(py.subject))
          << name << ": subject";
    }
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(files.size()));
}

}  // namespace

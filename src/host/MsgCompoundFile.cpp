// Compound File Binary reader; see MsgCompoundFile.h for what is bounded.
#include "host/MsgCompoundFile.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifatEntries = 109;   // DIFAT entries held in the header itself
constexpr size_t kDirectoryEntrySize = 128;
// Sector numbers above this are markers such as end of chain and free; Sector refuses them.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;  // larger values are markers
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
// Caps the directory at 1,048,576 entries; later entries in the chain are ignored.
constexpr uint32_t kMaxEntries = 1u << 20;  // directory entries considered at most

// Each byte is widened as unsigned before shifting, so a high byte is not sign-extended: FE FF
// reads as 0xFFFE.
uint16_t Le16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
uint32_t Le32(const char* p) {
  return static_cast<uint32_t>(Le16(p)) | (static_cast<uint32_t>(Le16(p + 2)) << 16);
}
uint64_t Le64(const char* p) {
  return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

// Returns false so that a check can fail and report in one statement.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool MsgCompoundFile::HasSignature(const char* bytes, size_t size) {
  return bytes && size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<MsgCompoundFile> MsgCompoundFile::Open(std::string bytes, std::string* error) {
  std::unique_ptr<MsgCompoundFile> file(new MsgCompoundFile());
  file->m_bytes = std::move(bytes);
  if (!file->Load(error)) return nullptr;
  return file;
}

// Sector 0 starts one sector size into the file, after the header block: a 4608-byte file with
// 512-byte sectors has 8 sectors. Only meaningful once Load has set m_sectorSize.
size_t MsgCompoundFile::SectorCount() const { return m_bytes.size() / m_sectorSize - 1; }

const char* MsgCompoundFile::Sector(uint32_t sector) const {
  if (sector > kMaxRegularSector) return nullptr;
  // Computed in 64 bits so a large sector number times 4096 cannot wrap around to a small offset
  // inside the file.
  uint64_t offset = (static_cast<uint64_t>(sector) + 1) * m_sectorSize;
  if (offset + m_sectorSize > m_bytes.size()) return nullptr;
  return m_bytes.data() + offset;
}

bool MsgCompoundFile::Load(std::string* error) {
  if (m_bytes.size() < kHeaderSize) return Fail(error, "file shorter than a compound file header");
  const char* h = m_bytes.data();
  if (!HasSignature(h, m_bytes.size())) return Fail(error, "no compound file signature");
  // Load runs in a fixed order: header checks, padding, then the FAT, which the directory chain
  // needs, then the directory, whose root entry locates the mini stream.
  if (Le16(h + 28) != 0xFFFE) return Fail(error, "bad byte order mark");
  uint16_t shift = Le16(h + 30);
  uint16_t miniShift = Le16(h + 32);
  // A shift of 9 means 512-byte sectors, 12 means 4096; mini sectors are always 64 bytes, and
  // streams under the 4096-byte cutoff live in the mini stream.
  if (shift != 9 && shift != 12) return Fail(error, "bad sector size");
  if (miniShift != 6) return Fail(error, "bad mini sector size");
  m_sectorSize = 1u << shift;
  m_miniSectorSize = 1u << miniShift;
  m_miniCutoff = Le32(h + 56);
  if (m_miniCutoff != 4096) return Fail(error, "bad mini stream cutoff");
  // Some writers end the file after the last used byte: the rest of that sector reads as
  // zeros, so every sector inside the file is whole.
  if (m_bytes.size() % m_sectorSize != 0)
    m_bytes.resize((m_bytes.size() / m_sectorSize + 1) * m_sectorSize, '\0');
  return LoadFat(error) && LoadDirectory(error) && LoadMiniStream(error);
}

bool MsgCompoundFile::LoadFat(std::string* error) {
  const char* h = m_bytes.data();
  uint32_t fatSectors = Le32(h + 44);
  uint32_t difatStart = Le32(h + 68);
  uint32_t difatCount = Le32(h + 72);
  size_t sectors = SectorCount();
  // The FAT sector count is bounded by the sectors the file holds, which bounds the list and the
  // FAT built from it.
  if (fatSectors > sectors) return Fail(error, "more FAT sectors than the file holds");
  // The FAT's sector numbers: first in the header, then in the DIFAT chain, each DIFAT
  // sector ending with the number of the next.
  std::vector<uint32_t> fatList;
  for (size_t i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i)
    fatList.push_back(Le32(h + 76 + 4 * i));
  // A DIFAT sector holds sectorSize / 4 numbers, the last being the next DIFAT sector: 127 FAT
  // sector numbers per 512-byte sector.
  size_t perDifat = m_sectorSize / 4 - 1;
  std::vector<bool> seen(sectors, false);
  uint32_t next = difatStart;
  for (uint32_t n = 0; fatList.size() < fatSectors; ++n) {
    // A DIFAT count of 0 sets no limit; the walk then ends when the list is full or the chain
    // fails.
    if (n >= difatCount && difatCount != 0) break;
    const char* s = Sector(next);
    // A non-null Sector means next < sectors, so the seen index is in range; seen stops a DIFAT
    // chain that loops back.
    if (!s || seen[next]) return Fail(error, "damaged DIFAT chain");
    seen[next] = true;
    for (size_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
      fatList.push_back(Le32(s + 4 * i));
    next = Le32(s + 4 * perDifat);
  }
  if (fatList.size() < fatSectors) return Fail(error, "DIFAT shorter than the FAT");
  m_fat.reserve(fatList.size() * (m_sectorSize / 4));
  for (uint32_t sector : fatList) {
    const char* s = Sector(sector);
    if (!s) return Fail(error, "FAT sector outside the file");
    for (size_t i = 0; i < m_sectorSize / 4; ++i) m_fat.push_back(Le32(s + 4 * i));
  }
  return true;
}

// Follows the table from start until end of chain or maxLength entries; a link outside the table,
// including the free marker, fails. Reaching maxLength is not an error, so callers compare the
// length themselves; a start of end-of-chain gives an empty chain.
bool MsgCompoundFile::Chain(uint32_t start, bool mini, size_t maxLength,
                            std::vector<uint32_t>* sectors) const {
  sectors->clear();
  const std::vector<uint32_t>& table = mini ? m_miniFat : m_fat;
  uint32_t current = start;
  while (current != kEndOfChain && sectors->size() < maxLength) {
    if (current >= table.size()) return false;
    sectors->push_back(current);
    current = table[current];
  }
  // A sector met twice is a cycle (the walk above is bounded by maxLength either way).
  std::vector<uint32_t> sorted(*sectors);
  std::sort(sorted.begin(), sorted.end());
  // Because the walk stops at maxLength, a loop shorter than that limit repeats a sector and is
  // caught here.
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

bool MsgCompoundFile::LoadDirectory(std::string* error) {
  uint32_t start = Le32(m_bytes.data() + 48);
  std::vector<uint32_t> chain;
  // Bounding the chain by the sector count limits the directory to one pass over the file.
  if (!Chain(start, false, SectorCount(), &chain) || chain.empty())
    return Fail(error, "damaged directory chain");
  size_t perSector = m_sectorSize / kDirectoryEntrySize;
  for (uint32_t sector : chain) {
    const char* s = Sector(sector);
    if (!s) return Fail(error, "directory sector outside the file");
    for (size_t i = 0; i < perSector && m_entries.size() < kMaxEntries; ++i) {
      const char* e = s + i * kDirectoryEntrySize;
      Entry entry;
      // The stored name length counts bytes including the terminator; capped at 64 bytes (32
      // UTF-16 units), and reading stops at the first zero unit.
      uint16_t nameBytes = Le16(e + 64);
      if (nameBytes > 64) nameBytes = 64;
      for (size_t k = 0; k + 1 < nameBytes; k += 2) {
        char16_t unit = Le16(e + k);
        if (unit == 0) break;
        entry.name.push_back(unit);
      }
      entry.type = static_cast<uint8_t>(e[66]);
      entry.left = Le32(e + 68);
      entry.right = Le32(e + 72);
      entry.child = Le32(e + 76);
      entry.startSector = Le32(e + 116);
      entry.size = Le64(e + 120);
      if (m_sectorSize == 512) entry.size &= 0xFFFFFFFFu;  // version 3 files keep 32 bits
      m_entries.push_back(std::move(entry));
    }
  }
  // The chain is non-empty and a sector holds at least 4 entries, so entry 0 exists.
  if (m_entries[0].type != kRoot) return Fail(error, "first directory entry is not the root");
  return true;
}

bool MsgCompoundFile::LoadMiniStream(std::string* error) {
  const char* h = m_bytes.data();
  uint32_t miniFatStart = Le32(h + 60);
  uint32_t miniFatCount = Le32(h + 64);
  std::vector<uint32_t> chain;
  // The mini FAT is a regular-FAT chain of miniFatCount sectors.
  if (miniFatCount > 0 && miniFatStart != kEndOfChain) {
    if (!Chain(miniFatStart, false, miniFatCount, &chain))
      return Fail(error, "damaged mini FAT chain");
    for (uint32_t sector : chain) {
      const char* s = Sector(sector);
      if (!s) return Fail(error, "mini FAT sector outside the file");
      for (size_t i = 0; i < m_sectorSize / 4; ++i) m_miniFat.push_back(Le32(s + 4 * i));
    }
  }
  const Entry& root = m_entries[0];
  if (root.size == 0 || root.startSector == kEndOfChain) return true;
  // Checked before computing need, so a huge root size cannot drive the chain length or the
  // reservation.
  if (root.size > m_bytes.size()) return Fail(error, "mini stream larger than the file");
  size_t need = (root.size + m_sectorSize - 1) / m_sectorSize;
  if (!Chain(root.startSector, false, need, &chain) || chain.size() < need)
    return Fail(error, "damaged mini stream chain");
  m_miniStream.reserve(need * m_sectorSize);
  for (uint32_t sector : chain) {
    const char* s = Sector(sector);
    if (!s) return Fail(error, "mini stream sector outside the file");
    m_miniStream.append(s, m_sectorSize);
  }
  // Keeps whole mini sectors only: a root size of 100 keeps 128 bytes.
  size_t kept = (root.size + m_miniSectorSize - 1) / m_miniSectorSize * m_miniSectorSize;
  m_miniStream.resize(std::min(kept, m_miniStream.size()));
  return true;
}

// In-order walk of the left/right sibling links starting at the storage's child; only storage and
// stream entries are returned.
std::vector<uint32_t> MsgCompoundFile::Children(uint32_t storage) const {
  std::vector<uint32_t> out;
  if (storage >= m_entries.size()) return out;
  // Iterative in-order walk of the sibling tree; each entry is visited at most once per walk
  // (stamps instead of a fresh visited set, so a walk costs only the entries it reaches).
  if (m_visitStamp.size() != m_entries.size()) m_visitStamp.assign(m_entries.size(), 0);
  uint32_t stamp = ++m_walkCount;
  std::vector<uint32_t> stack;
  uint32_t current = m_entries[storage].child;
  while (true) {
    // An out-of-range link, such as the no-sibling marker, or an entry already stamped in this
    // walk ends the descent, so a looping tree cannot trap the walk.
    while (current < m_entries.size() && m_visitStamp[current] != stamp) {
      m_visitStamp[current] = stamp;
      stack.push_back(current);
      current = m_entries[current].left;
    }
    if (stack.empty()) break;
    uint32_t id = stack.back();
    stack.pop_back();
    if (m_entries[id].type == kStorage || m_entries[id].type == kStream) out.push_back(id);
    current = m_entries[id].right;
  }
  return out;
}

// Units at or above 0x80 become '?', so FindChild can match only names written in ASCII.
std::string MsgCompoundFile::NameToAscii(const std::u16string& name) {
  std::string out;
  for (char16_t unit : name) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

// Case-insensitive, whole-name match on the ASCII form; the first match in walk order wins, and
// kNoEntry means none.
uint32_t MsgCompoundFile::FindChild(uint32_t storage, const char* name) const {
  for (uint32_t id : Children(storage)) {
    std::string ascii = NameToAscii(m_entries[id].name);
    if (ascii.size() == std::strlen(name) && strncasecmp(ascii.c_str(), name, ascii.size()) == 0)
      return id;
  }
  return kNoEntry;
}

bool MsgCompoundFile::ReadStream(uint32_t id, std::string* out) const {
  out->clear();
  if (id >= m_entries.size() || m_entries[id].type != kStream) return false;
  const Entry& entry = m_entries[id];
  if (entry.size == 0) return true;
  // Size under the cutoff means the data sits in the mini stream in 64-byte units; otherwise it is
  // read from regular sectors.
  bool mini = entry.size < m_miniCutoff;
  size_t unit = mini ? m_miniSectorSize : m_sectorSize;
  size_t available = mini ? m_miniStream.size() : m_bytes.size();
  if (entry.size > available) return false;
  // A 5000-byte regular stream in 512-byte sectors needs 10 sectors; the tail of the tenth is cut
  // by the final resize.
  size_t need = (entry.size + unit - 1) / unit;
  std::vector<uint32_t> chain;
  if (!Chain(entry.startSector, mini, need, &chain) || chain.size() < need) return false;
  // A sector belongs to one stream: a chain running into another stream's sectors is
  // damage (and reading it would let a small file expand into many copies of one chain).
  std::vector<uint32_t>& owner = mini ? m_miniOwner : m_owner;
  // Ownership tables persist across calls, so the first stream to read a sector claims it;
  // rereading the same stream passes.
  if (owner.size() != (mini ? m_miniFat.size() : m_fat.size()))
    owner.assign(mini ? m_miniFat.size() : m_fat.size(), kNoEntry);
  for (uint32_t sector : chain)
    if (owner[sector] != kNoEntry && owner[sector] != id) return false;
  // Claims are recorded before the copy, so they stay even if the copy below fails.
  for (uint32_t sector : chain) owner[sector] = id;
  out->reserve(need * unit);
  for (uint32_t sector : chain) {
    if (mini) {
      size_t offset = static_cast<size_t>(sector) * unit;
      if (offset + unit > m_miniStream.size()) return false;
      out->append(m_miniStream, offset, unit);
    } else {
      const char* s = Sector(sector);
      if (!s) return false;
      out->append(s, unit);
    }
  }
  // Trims the last unit's slack to the exact stream size.
  out->resize(entry.size);
  return true;
}

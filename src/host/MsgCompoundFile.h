// A reader of Compound File Binary containers (the storage format of .msg files): a header,
// a sector allocation table (FAT) located through the DIFAT, a directory of storages and
// streams kept as red-black trees, and a mini stream for small streams.
//
// Hostile input: every sector number is checked against the file, every chain is followed
// with a visited set (a cycle or a chain shorter than its stream is an error), directory
// trees are walked with a visited set too, and the sizes of the tables are bounded by the
// file size. A damaged container gives an error result, never a read outside the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MsgCompoundFile {
 public:
  enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

  struct Entry {
    std::u16string name;
    uint8_t type = kUnused;
    uint32_t left = kNoEntry;
    uint32_t right = kNoEntry;
    uint32_t child = kNoEntry;
    uint32_t startSector = 0;
    uint64_t size = 0;
  };

  // Parses the container. Null on failure, with the reason in *error (optional).
  static std::unique_ptr<MsgCompoundFile> Open(std::string bytes, std::string* error = nullptr);
  static bool HasSignature(const char* bytes, size_t size);

  uint32_t Root() const { return 0; }
  const Entry& At(uint32_t id) const { return m_entries[id]; }
  // The entries directly inside a storage, in tree order. Entries reached twice (a damaged
  // tree) are listed once.
  std::vector<uint32_t> Children(uint32_t storage) const;
  // The child of a storage with this ASCII name (compared ignoring ASCII case), or kNoEntry.
  uint32_t FindChild(uint32_t storage, const char* name) const;
  // The whole contents of a stream entry. False when the stream's chain is damaged, does
  // not cover its size, or runs into sectors another stream already read. Not thread-safe
  // (the reader keeps bookkeeping of what it has read).
  bool ReadStream(uint32_t id, std::string* out) const;

  static std::string NameToAscii(const std::u16string& name);  // non-ASCII units become '?'

 private:
  MsgCompoundFile() = default;
  bool Load(std::string* error);
  bool LoadFat(std::string* error);
  bool LoadDirectory(std::string* error);
  bool LoadMiniStream(std::string* error);
  // Follows a chain of the FAT (mini: the mini FAT) from start; false on a bad link or a
  // cycle. At most maxLength sectors are collected.
  bool Chain(uint32_t start, bool mini, size_t maxLength, std::vector<uint32_t>* sectors) const;
  const char* Sector(uint32_t sector) const;  // null when outside the file
  size_t SectorCount() const;

  std::string m_bytes;
  uint32_t m_sectorSize = 512;
  uint32_t m_miniSectorSize = 64;
  uint32_t m_miniCutoff = 4096;
  std::vector<uint32_t> m_fat;
  std::vector<uint32_t> m_miniFat;
  std::string m_miniStream;
  std::vector<Entry> m_entries;
  // Bookkeeping of the const readers: the stream that first read each sector, and the
  // stamps of the directory walks.
  mutable std::vector<uint32_t> m_owner;
  mutable std::vector<uint32_t> m_miniOwner;
  mutable std::vector<uint32_t> m_visitStamp;
  mutable uint32_t m_walkCount = 0;
};

// The .msg store: properties, string conversion, attachments, and damaged containers.
#include <gtest/gtest.h>

#include <string>

#include "host/MessagePropertyBag.h"
#include "host/MsgCompoundFile.h"
#include "host/MsgFileStore.h"
#include "MsgTestWriter.h"

namespace {

std::string ReadAll(IStream* stream) {
  std::string out;
  // The seven-byte buffer is smaller than any value read here, so ReadAll only passes if the
  // stream keeps its read position between calls and signals the end with zero bytes read or a
  // non-S_OK result.
  char buf[7];  // small on purpose: reads must continue across calls
  uint32_t got = 0;
  while (stream->Read(buf, sizeof buf, &got) == S_OK && got > 0) out.append(buf, got);
  return out;
}

// The 10,000-byte attachment is at or above the 4096-byte cutoff, so CfbWriter puts it in regular
// sectors. The 4-byte "tiny" goes into the mini stream. The alphabet pattern makes any misplaced
// sector show up as wrong content.
std::string SampleMsg() {
  std::string big(10000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  return msgtest::BuildMsg(
      {SPropValue::String8(PR_TRANSPORT_MESSAGE_HEADERS, "Subject: hi\r\nFrom: a@b.example\r\n"),
       SPropValue::Unicode(PR_BODY_W, u"Gr\u00fc\u00dfe \u20ac"),
       SPropValue::Long(PR_INTERNET_CPID, 1252),
       SPropValue::Bool(PR_RTF_IN_SYNC, true)},
      {{SPropValue::Unicode(PR_ATTACH_LONG_FILENAME_W, u"r\u00e9sum\u00e9.pdf"),
        SPropValue::String8(PR_ATTACH_MIME_TAG, "application/pdf"),
        SPropValue::Binary(PR_ATTACH_DATA_BIN, big)},
       {SPropValue::String8(PR_ATTACH_LONG_FILENAME, "note.txt"),
        SPropValue::Binary(PR_ATTACH_DATA_BIN, "tiny")}},
      {{SPropValue::String8(PR_DISPLAY_NAME, "Someone")}});
}

TEST(MsgFileStore, ReadsPropertiesStringsAndStreams) {
  std::string error;
  auto message = OpenMsgFile(SampleMsg(), &error);
  ASSERT_TRUE(message) << error;

  std::unique_ptr<IStream> headers;
  ASSERT_EQ(message->OpenPropertyStream(PR_TRANSPORT_MESSAGE_HEADERS, 0, 0, &headers), S_OK);
  EXPECT_EQ(ReadAll(headers.get()), "Subject: hi\r\nFrom: a@b.example\r\n");

  // A Unicode property asked for as 8-bit text comes through the message's code page.
  SPropValue body;
  // Only PR_BODY_W was written, so this 8-bit request has to be converted using the
  // PR_INTERNET_CPID of 1252 stored on the same message.
  ASSERT_EQ(HrGetOneProp(message.get(), PR_BODY, &body), S_OK);
  EXPECT_EQ(body.bytes, "Gr\xFC\xDF" "e \x80");
  std::unique_ptr<IStream> wide;
  ASSERT_EQ(message->OpenPropertyStream(PR_BODY_W, 0, 0, &wide), S_OK);
  EXPECT_EQ(ReadAll(wide.get()).size(), 14u);  // seven UTF-16 units, no terminator

  SPropValue cpid, inSync, hasAttach;
  ASSERT_EQ(HrGetOneProp(message.get(), PR_INTERNET_CPID, &cpid), S_OK);
  EXPECT_EQ(cpid.l, 1252);
  ASSERT_EQ(HrGetOneProp(message.get(), PR_RTF_IN_SYNC, &inSync), S_OK);
  // AddProperties stores a Bool the same way as a Long, in the record's 4-byte value slot, so true
  // reads back as 1.
  EXPECT_EQ(inSync.l, 1);
  // BuildMsg never writes PR_HASATTACH. The store must answer from the two attachment storages.
  ASSERT_EQ(HrGetOneProp(message.get(), PR_HASATTACH, &hasAttach), S_OK);  // computed
  EXPECT_EQ(hasAttach.l, 1);

  SPropValue missing;
  // No RTF was written, so both the property getter and the stream opener must report the absence,
  // and the out pointer must stay empty.
  EXPECT_EQ(HrGetOneProp(message.get(), PR_RTF_COMPRESSED, &missing), MAPI_E_NOT_FOUND);
  std::unique_ptr<IStream> none;
  EXPECT_EQ(message->OpenPropertyStream(PR_RTF_COMPRESSED, 0, 0, &none), MAPI_E_NOT_FOUND);
  EXPECT_FALSE(none);
}

TEST(MsgFileStore, AttachmentTableAndData) {
  auto message = OpenMsgFile(SampleMsg());
  ASSERT_TRUE(message);
  std::unique_ptr<IMAPITable> table;
  ASSERT_EQ(message->OpenPropertyTable(PR_MESSAGE_ATTACHMENTS, 0, 0, &table), S_OK);
  ASSERT_EQ(table->SetColumns({PR_ATTACH_LONG_FILENAME, PR_ATTACH_NUM, PR_ATTACH_MIME_TAG}, TBL_BATCH), S_OK);
  SRowSet rows;
  ASSERT_EQ(table->QueryAllRows(&rows), S_OK);
  ASSERT_EQ(rows.size(), 2u);
  // The first attachment only has PR_ATTACH_LONG_FILENAME_W, so this 8-bit column is a conversion.
  // The second attachment stored the 8-bit tag directly.
  EXPECT_EQ(rows[0][0].bytes, "r\xE9sum\xE9.pdf");
  EXPECT_EQ(rows[0][1].l, 0);
  EXPECT_EQ(rows[0][2].bytes, "application/pdf");
  EXPECT_EQ(rows[1][0].bytes, "note.txt");
  // A missing column comes back as an error-typed value whose l carries the error code, not as a
  // dropped row.
  EXPECT_TRUE(rows[1][2].IsError());  // no MIME tag on the second attachment
  EXPECT_EQ(rows[1][2].l, MAPI_E_NOT_FOUND);

  const size_t sizes[] = {10000, 4};  // one stream in regular sectors, one in the mini stream
  for (int32_t i = 0; i < 2; ++i) {
    std::unique_ptr<IAttach> attach;
    ASSERT_EQ(message->OpenAttach(i, MAPI_BEST_ACCESS, &attach), S_OK);
    std::unique_ptr<IStream> data;
    // MAPI_MODIFY is accepted on a store opened from bytes in memory.
    ASSERT_EQ(attach->OpenPropertyStream(PR_ATTACH_DATA_BIN, 0, MAPI_MODIFY, &data), S_OK);
    STATSTG stat;
    ASSERT_EQ(data->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, sizes[i]);
  }
  std::unique_ptr<IAttach> beyond;
  // Attachment numbers are 0 and 1, so 2 is past the end.
  EXPECT_EQ(message->OpenAttach(2, MAPI_BEST_ACCESS, &beyond), MAPI_E_NOT_FOUND);
}

TEST(MsgFileStore, RtfSyncBuildsACompressedRtfBodyInMemory) {
  auto message = OpenMsgFile(SampleMsg());
  ASSERT_TRUE(message);
  bool updated = false;
  // PR_RTF_COMPRESSED was absent before (see the previous test), so the sync has to create it from
  // the body.
  ASSERT_EQ(message->RTFSync(RTF_SYNC_BODY_CHANGED, &updated), S_OK);
  EXPECT_TRUE(updated);
  EXPECT_EQ(message->SaveChanges(0), S_OK);
  SPropValue rtf;
  ASSERT_EQ(HrGetOneProp(message.get(), PR_RTF_COMPRESSED, &rtf), S_OK);
  // Compressed RTF starts with a 16-byte header, so a longer value means some compressed payload
  // follows.
  EXPECT_GT(rtf.bytes.size(), 16u);
}

TEST(MsgFileStore, NotAMessageOrNotAContainer) {
  std::string error;
  EXPECT_FALSE(OpenMsgFile("plain text", &error));
  EXPECT_FALSE(error.empty());
  msgtest::CfbNode root;
  // This is a well-formed container whose root holds one stream but no __properties_version1.0, so
  // it fails for a .msg reason rather than a container reason.
  root.children.push_back({"Other", false, "data", {}});
  EXPECT_FALSE(OpenMsgFile(msgtest::CfbWriter().Write(root), &error));
  EXPECT_NE(error.find("property stream"), std::string::npos);
}

// Damaged containers: each must fail cleanly (or drop the damaged stream), never read
// outside the bytes.
TEST(MsgCompoundFile, DamagedContainers) {
  const std::string good = SampleMsg();
  ASSERT_TRUE(MsgCompoundFile::Open(good));
  // The single FAT sector follows the 512-byte header, and each entry is 4 bytes. This only
  // reaches sectors below 128.
  auto fatEntry = [](std::string& s, uint32_t sector, uint32_t value) {
    msgtest::PutLe32(s, 512 + 4 * sector, value);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
  };
  std::vector<Case> cases;
  cases.push_back({"header only", good.substr(0, 512), false});
  // 1030 bytes covers the header, the FAT sector, and only 6 bytes of the directory in sector 1.
  cases.push_back({"cut inside the directory", good.substr(0, 1030), false});
  cases.push_back({"cut in the middle: streams beyond are dropped", good.substr(0, good.size() / 2), true});
  std::string badShift = good;
  // Offset 30 holds the sector shift, which the writer sets to 9 (512-byte sectors). A value of 20
  // would mean sectors larger than the whole file.
  msgtest::PutLe16(badShift, 30, 20);
  cases.push_back({"sector shift 20", badShift, false});
  std::string hugeFat = good;
  msgtest::PutLe32(hugeFat, 44, 0x7FFFFFFF);
  cases.push_back({"FAT count beyond the file", hugeFat, false});
  std::string dirCycle = good;
  // This reads only the low byte of the directory start field at offset 48, which is enough while
  // the directory starts before sector 256.
  uint32_t dirStart = static_cast<uint8_t>(good[48]);
  fatEntry(dirCycle, dirStart, dirStart);  // the directory chain points at itself
  cases.push_back({"directory chain cycle", dirCycle, false});
  std::string dirOutside = good;
  // Sector 0x00FFFFFF would start far past the end of the bytes.
  msgtest::PutLe32(dirOutside, 48, 0x00FFFFFF);
  cases.push_back({"directory outside the file", dirOutside, false});
  std::string rootNotRoot = good;
  // Sector n starts at byte 512 + 512 * n. Byte 66 of an entry is its type, where the writer uses
  // 5 for the root, 1 for a storage and 2 for a stream.
  rootNotRoot[512 + 512 * 1 + 66] = 1;  // first directory entry (sector 1) becomes a storage
  cases.push_back({"first entry not the root", rootNotRoot, false});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(MsgCompoundFile::Open(c.bytes, &error) != nullptr, c.opens) << c.name;
    // OpenMsgFile must agree with the container on every case, including the truncated file that
    // still opens.
    EXPECT_EQ(OpenMsgFile(c.bytes) != nullptr, c.opens) << c.name;
  }
}

TEST(MsgCompoundFile, StreamChainDamageDropsOnlyThatStream) {
  std::string bytes = SampleMsg();
  auto file = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(file);
  // The name comes from BuildMsg: the attachment prefix plus Hex8 of index 0.
  uint32_t attach = file->FindChild(file->Root(), "__attach_version1.0_#00000000");
  ASSERT_NE(attach, MsgCompoundFile::kNoEntry);
  uint32_t data = file->FindChild(attach, "__substg1.0_37010102");
  ASSERT_NE(data, MsgCompoundFile::kNoEntry);
  uint32_t start = file->At(data).startSector;
  // A cycle in the 10,000-byte stream's chain, and a sibling link back to the root.
  msgtest::PutLe32(bytes, 512 + 4 * (start + 3), start + 1);
  auto damaged = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(damaged);
  std::string out;
  EXPECT_FALSE(damaged->ReadStream(data, &out));
  // After a failed read, the output is either cleared or bounded by the stream's declared size,
  // never grown by looping.
  EXPECT_TRUE(out.empty() || out.size() <= 10000);

  auto message = OpenMsgFile(bytes);
  ASSERT_TRUE(message);
  std::unique_ptr<IAttach> a;
  ASSERT_EQ(message->OpenAttach(0, MAPI_BEST_ACCESS, &a), S_OK);
  std::unique_ptr<IStream> s;
  // Once its chain is damaged, the store treats the data stream as absent rather than failing the
  // whole attachment.
  EXPECT_EQ(a->OpenPropertyStream(PR_ATTACH_DATA_BIN, 0, 0, &s), MAPI_E_NOT_FOUND);
}

TEST(MsgCompoundFile, DirectoryTreeLoopsAreVisitedOnce) {
  msgtest::CfbNode root;
  // The five one-byte streams all land in the mini stream. The writer balances them into a tree
  // under the root.
  for (int i = 0; i < 5; ++i) root.children.push_back({"s" + std::to_string(i), false, "x", {}});
  std::string bytes = msgtest::CfbWriter().Write(root);
  auto file = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Children(0).size(), 5u);
  // Point every left and right link of every entry at the root's child.
  uint32_t child = file->At(0).child;
  for (uint32_t id = 1; id <= 5; ++id) {
    // Entries are 128 bytes. Bytes 68 and 72 are the left and right sibling links, as written by
    // WriteEntry. Each right link now points at the entry itself.
    size_t at = 512 * 2 + 128 * id;  // directory in sector 1
    msgtest::PutLe32(bytes, at + 68, child);
    msgtest::PutLe32(bytes, at + 72, id);
  }
  auto looped = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(looped);
  // With links looping, each entry may be listed at most once, so the count can shrink but never
  // exceed 5.
  EXPECT_LE(looped->Children(0).size(), 5u);
}

TEST(MsgCompoundFile, CrossLinkedStreamsAreReadOnce) {
  msgtest::CfbNode root;
  // The 5000-byte streams are at or above the 4096 cutoff, so they use regular sectors. The
  // 100-byte ones use the mini stream, so both chain kinds are covered.
  root.children.push_back({"a", false, std::string(5000, 'a'), {}});
  root.children.push_back({"b", false, std::string(5000, 'b'), {}});
  root.children.push_back({"c", false, std::string(100, 'c'), {}});
  root.children.push_back({"d", false, std::string(100, 'd'), {}});
  std::string bytes = msgtest::CfbWriter().Write(root);
  auto file = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(file);
  uint32_t a = file->FindChild(0, "a"), b = file->FindChild(0, "b");
  uint32_t c = file->FindChild(0, "c"), d = file->FindChild(0, "d");
  // Point b at a's chain and d at c's mini chain: every stream of a hostile file could
  // otherwise name the same large chain.
  auto entryAt = [&](uint32_t id) { return 512 * 2 + 128 * id; };
  // Byte 116 of a directory entry is its start sector.
  msgtest::PutLe32(bytes, entryAt(b) + 116, file->At(a).startSector);
  msgtest::PutLe32(bytes, entryAt(d) + 116, file->At(c).startSector);
  auto linked = MsgCompoundFile::Open(bytes);
  ASSERT_TRUE(linked);
  std::string out;
  EXPECT_TRUE(linked->ReadStream(a, &out));
  EXPECT_EQ(out, std::string(5000, 'a'));
  // Reading the owning stream a second time must not count as a cross-link. Only the second entry
  // naming the chain (b and d) is refused.
  EXPECT_TRUE(linked->ReadStream(a, &out));  // the same stream again is fine
  EXPECT_FALSE(linked->ReadStream(b, &out));
  EXPECT_TRUE(linked->ReadStream(c, &out));
  EXPECT_FALSE(linked->ReadStream(d, &out));
}

}  // namespace

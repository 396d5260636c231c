// Fuzz target: the .msg reader (compound file container and property storages), driven the
// way the capture drives a message: properties, streams, the attachment table and data.
#include <cstdint>
#include <string>

#include "host/MsgFileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A null result means the bytes did not open as a .msg file, and the input ends there.
  std::unique_ptr<IMessage> message =
      OpenMsgFile(std::string(reinterpret_cast<const char*>(data), size));
  if (!message) return 0;
  std::vector<SPropValue> values;
  // Reads a fixed set of properties in one call; the values themselves are not checked.
  message->GetProps({PR_INTERNET_CPID, PR_HASATTACH, PR_SUBJECT_W, PR_SUBJECT, PR_BODY}, 0, &values);
  for (uint32_t tag : {PR_TRANSPORT_MESSAGE_HEADERS, PR_BODY_W, PR_RTF_COMPRESSED}) {
    std::unique_ptr<IStream> stream;
    // Properties that are missing or cannot be opened as streams are skipped.
    if (message->OpenPropertyStream(tag, 0, 0, &stream) != S_OK) continue;
    char buffer[512];
    uint32_t got = 0;
    // Reads in 512-byte chunks until Read fails or returns no bytes; the data is discarded.
    while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0) {
    }
  }
  std::unique_ptr<IMAPITable> table;
  if (message->OpenPropertyTable(PR_MESSAGE_ATTACHMENTS, 0, 0, &table) == S_OK) {
    // PR_ATTACH_NUM is the second column, which is why row[1].l is used as the attachment number
    // below and rows shorter than two values are skipped.
    table->SetColumns({PR_ATTACH_LONG_FILENAME, PR_ATTACH_NUM, PR_ATTACH_MIME_TAG}, TBL_BATCH);
    SRowSet rows;
    table->QueryAllRows(&rows);
    for (const SRow& row : rows) {
      std::unique_ptr<IAttach> attach;
      if (row.size() < 2 || message->OpenAttach(row[1].l, MAPI_BEST_ACCESS, &attach) != S_OK) continue;
      std::unique_ptr<IStream> stream;
      STATSTG stat;
      if (attach->OpenPropertyStream(PR_ATTACH_DATA_BIN, 0, MAPI_MODIFY, &stream) == S_OK)
        stream->Stat(&stat, STATFLAG_NONAME);
    }
  }
  bool updated = false;
  // The updated flag is an output only and is not read afterwards.
  message->RTFSync(RTF_SYNC_BODY_CHANGED, &updated);
  return 0;
}

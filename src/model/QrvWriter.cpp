/*
 * Each text form of Write narrows its input to the counted byte write, which QrvStringWriter
 * appends to its string and QrvFileWriter hands to fwrite. A QrvFileWriter writes nothing until
 * Open succeeds or it is given a handle at construction.
 */
#include "model/QrvWriter.h"

#include <climits>
#include <cstring>
#include <new>

// ---- QrvWriter: every form ends in the counted byte write ----

void QrvWriter::Write(const QrvString& text, int32_t offset, int32_t count) {
  int32_t length = text.Length();
  if (offset < 0 || offset > length || count <= 0) return;
  // Clamps to the string's end: length 10, offset 7, count 5 writes 3 bytes; offset 10 leaves
  // count 0 and writes nothing.
  if (count > length - offset) count = length - offset;
  if (count > 0) Write(text.CStr(), offset, count);
}

void QrvWriter::Write(const QrvString& text) {
  if (text.Length() > 0) Write(text.CStr(), 0, text.Length());
}

void QrvWriter::Write(const char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  // The count is int32_t, so strings of INT32_MAX bytes or more write nothing.
  if (n > 0 && n < INT32_MAX) Write(text, 0, static_cast<int32_t>(n));
}

void QrvWriter::Write(char byte) { Write(&byte, 0, 1); }

// ---- QrvStringWriter ----

void QrvStringWriter::Write(const char* bytes, int32_t offset, int32_t count) {
  if (bytes == nullptr || offset < 0 || count <= 0) return;
  m_text.Append(bytes + offset, count);
}

// Uses nothrow new, so it returns null when the allocation fails.
QrvString* QrvStringWriter::TakeString() const { return new (std::nothrow) QrvString(m_text); }

// ---- QrvFileWriter ----

QrvFileWriter::~QrvFileWriter() { Close(); }

bool QrvFileWriter::Open(const char* path, bool append) {
  // Closing first releases any handle already held before it is replaced.
  Close();
  if (path == nullptr) return false;
  m_file = std::fopen(path, append ? "a" : "w");
  return m_file != nullptr;
}

void QrvFileWriter::Close() {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
}

void QrvFileWriter::Flush() {
  if (m_file != nullptr) std::fflush(m_file);
}

void QrvFileWriter::Write(const char* bytes, int32_t offset, int32_t count) {
  if (m_file == nullptr || bytes == nullptr || offset < 0 || count <= 0) return;
  std::fwrite(bytes + offset, 1, static_cast<size_t>(count), m_file);
}

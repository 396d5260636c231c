// Output sinks through which tables are written as XML.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/QrvString.h"

class QrvWriter {
 public:
  virtual ~QrvWriter() = default;
  virtual void Close() {}
  virtual void Flush() {}
  // Clamped to the string: nothing when offset > length, the rest when offset + count
  // passes the end.
  virtual void Write(const QrvString& text, int32_t offset, int32_t count);
  virtual void Write(const QrvString& text);
  virtual void Write(const char* text);  // zero-terminated; null writes nothing
  virtual void Write(char byte);
  virtual void Write(const char* bytes, int32_t offset, int32_t count) = 0;
};

class QrvStringWriter : public QrvWriter {
 public:
  using QrvWriter::Write;
  void Write(const char* bytes, int32_t offset, int32_t count) override;
  const QrvString& String() const { return m_text; }
  QrvString* TakeString() const;  // new heap copy; caller deletes

 private:
  QrvString m_text;
};

class QrvFileWriter : public QrvWriter {
 public:
  QrvFileWriter() = default;
  explicit QrvFileWriter(FILE* file) : m_file(file) {}  // takes over the handle
  ~QrvFileWriter() override;
  QrvFileWriter(const QrvFileWriter&) = delete;
  QrvFileWriter& operator=(const QrvFileWriter&) = delete;
  bool Open(const char* path, bool append);  // mode "a" or "w"
  bool IsOpen() const { return m_file != nullptr; }
  using QrvWriter::Write;
  void Close() override;
  void Flush() override;
  void Write(const char* bytes, int32_t offset, int32_t count) override;

 private:
  FILE* m_file = nullptr;
};

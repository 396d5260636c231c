// QrvDateFormat: a strftime-like pattern compiled once into at most kMaxOps operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/QrvString.h"

class QrvDateTime;

class QrvDateFormat {
 public:
  static constexpr int kMaxOps = 200;  // operations of one pattern; the rest is ignored

  explicit QrvDateFormat(const char* pattern);
  // Appends the formatted date to out.
  void format(const QrvDateTime& date, QrvString& out) const;
  // Writes the formatted date, cut to size - 1 bytes and zero-terminated (nothing when
  // size is 0). Returns the number of bytes written without the terminator.
  int32_t format(const QrvDateTime& date, char* buffer, size_t size) const;

 private:
  struct Op {
    char kind;     // directive letter, or 0 for a literal byte
    char literal;
  };
  Op m_ops[kMaxOps];
  int m_count = 0;
};

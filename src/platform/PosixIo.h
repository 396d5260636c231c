// Small POSIX I/O helpers shared by the code that writes files through descriptors.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>

// Writes every byte of text to fd, retrying short writes and EINTR; false on any error.
inline bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

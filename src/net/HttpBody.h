// HttpBodyBuffer: the response body of one exchange as it arrives, in one growing buffer.
// The first allocation is 200 KiB; whenever less than 100 KiB stay free, the buffer grows
// by the amount read so far (at least 200 KiB, at most 5 MiB per step; capacities are
// multiples of 16). The body never reaches the 32-bit limit, nor a bound the caller set:
// such a body, or a failed allocation, fails the exchange as "not enough memory".
#pragma once

#include <cstddef>
#include <cstdint>

struct HttpBodyBuffer {
  HttpBodyBuffer() = default;
  HttpBodyBuffer(const HttpBodyBuffer&) = delete;
  HttpBodyBuffer& operator=(const HttpBodyBuffer&) = delete;
  ~HttpBodyBuffer();

  // Appends n bytes; false (outOfMemory set, tooLarge when over maxBody) when they do not
  // fit. Appending 0 bytes makes the first allocation. Free space always follows the body.
  bool Append(const char* data, size_t n);
  bool Fail();
  // Hands the buffer over to the caller (who frees it); the object is empty afterwards.
  char* Release();

  char* body = nullptr;
  int32_t total = 0;
  int32_t capacity = 0;
  bool outOfMemory = false;
  int32_t maxBody = 0;  // 0: no bound but the 32-bit length
  bool tooLarge = false;
};

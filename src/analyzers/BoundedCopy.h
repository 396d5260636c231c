// Copying into fixed buffers without overflow, with the semantics of the BSD strlcpy and
// strlcat: the result is always terminated when the buffer has room for a terminator, and the
// return value is the length the full result would have had, so result >= size means "cut".
#pragma once

#include <cstddef>
#include <string_view>

// Copies at most size - 1 bytes of src into dst and terminates it; writes nothing when size
// is 0. Returns strlen(src). A null src counts as "".
size_t BoundedCopy(char* dst, const char* src, size_t size);
// Same for the bytes of src, which need not be terminated (and may hold zero bytes).
// Returns src.size().
size_t BoundedCopy(char* dst, std::string_view src, size_t size);

// Appends src to the text in dst so that dst, terminator included, stays within size bytes.
// Returns strlen(src) plus the length of the text in dst, where a dst with no terminator in
// its first size bytes counts as size long (and is left unchanged). A null src counts as "".
size_t BoundedAppend(char* dst, const char* src, size_t size);

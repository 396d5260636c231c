// The compiler's check of printf-style formats. The project's formatting goes through the C
// library's vsnprintf; on Windows the C++ runtime of the cross build uses its own C99 printf
// (with %zu and %lld), so the check follows that dialect instead of the system runtime's.
#pragma once

#if defined(__MINGW32__)
#define QRV_PRINTF(format_index, first_arg) \
  __attribute__((format(gnu_printf, format_index, first_arg)))
#else
#define QRV_PRINTF(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#endif

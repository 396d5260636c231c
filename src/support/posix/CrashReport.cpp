// Writing the crash report from inside a fatal-signal handler.
//
// Only async-signal-safe calls are made (open, read, write, close, clock_gettime, syscall;
// backtrace after PrepareCrashBacktrace loaded the unwinder). Numbers are formatted by hand
// into static buffers, which are safe because the handler admits one writer per process.
// Module names of the backtrace come from /proc/self/maps (the dynamic loader's own lookup
// takes its lock and is not safe here).
#include "support/posix/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "support/CrashHandler.h"

namespace {

constexpr int kMaxFrames = 64;          // return addresses in the backtrace
constexpr size_t kModuleNameSize = 256; // a module path is cut here in the backtrace
constexpr size_t kOutBufferSize = 4096; // bytes collected before each write
constexpr size_t kMapsLineSize = 1024;  // a maps line is cut here when read for lookups

// Buffered output to the report file.
struct ReportOut {
  int fd = -1;
  char buffer[kOutBufferSize];
  size_t used = 0;

  void Flush() {
    size_t done = 0;
    while (done < used) {
      ssize_t n = write(fd, buffer + done, used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a full disk: the rest is lost, the crash goes on
      done += static_cast<size_t>(n);
    }
    used = 0;
  }
  void Bytes(const char* data, size_t length) {
    while (length > 0) {
      if (used == sizeof buffer) Flush();
      size_t take = sizeof buffer - used < length ? sizeof buffer - used : length;
      memcpy(buffer + used, data, take);
      used += take;
      data += take;
      length -= take;
    }
  }
  void Str(const char* text) { Bytes(text, strlen(text)); }
  void Dec(uint64_t value) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Bytes(&digits[--n], 1);
  }
  void SignedDec(int64_t value) {
    if (value < 0) {
      Str("-");
      Dec(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
    } else {
      Dec(static_cast<uint64_t>(value));
    }
  }
  // "0x" and digits; width pads with zeros (0: as many as needed).
  void Hex(uint64_t value, int width) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    Str("0x");
    for (int pad = width - n; pad > 0; --pad) Str("0");
    while (n > 0) Bytes(&digits[--n], 1);
  }
  void TwoDigits(unsigned value) {
    char text[2] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    Bytes(text, 2);
  }
};

ReportOut g_out;

struct SignalName {
  int number;
  const char* name;
};
constexpr SignalName kSignalNames[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},
                                       {SIGILL, "SIGILL"},   {SIGFPE, "SIGFPE"},
                                       {SIGABRT, "SIGABRT"}, {SIGSYS, "SIGSYS"}};

// ---- time ---------------------------------------------------------------------------------

// The UTC calendar date of a day count since 1970-01-01 (the civil-from-days algorithm).
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

void WriteTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t seconds = now.tv_sec;
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t inDay = seconds - days * 86400;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  g_out.Str("time: ");
  g_out.SignedDec(seconds);
  g_out.Str(" (");
  g_out.SignedDec(year);
  g_out.Str("-");
  g_out.TwoDigits(month);
  g_out.Str("-");
  g_out.TwoDigits(day);
  g_out.Str(" ");
  g_out.TwoDigits(static_cast<unsigned>(inDay / 3600));
  g_out.Str(":");
  g_out.TwoDigits(static_cast<unsigned>(inDay / 60 % 60));
  g_out.Str(":");
  g_out.TwoDigits(static_cast<unsigned>(inDay % 60));
  g_out.Str(" UTC)\n");
}

// ---- registers ----------------------------------------------------------------------------

// The program counter of the signal context, 0 when unknown.
uintptr_t ContextPc(const void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

void WriteRegister(const char* name, uint64_t value, int* column) {
  g_out.Str(*column == 0 ? "  " : " ");
  g_out.Str(name);
  g_out.Str("=");
  g_out.Hex(value, 16);
  if (++*column == 4) {
    g_out.Str("\n");
    *column = 0;
  }
}

void WriteRegisters(const void* context) {
  g_out.Str("registers:\n");
  if (context == nullptr) {
    g_out.Str("  (no context)\n");
    return;
  }
  const auto* uc = static_cast<const ucontext_t*>(context);
  int column = 0;
#if defined(__x86_64__)
  // In the order of the general registers of the x86-64 signal context (REG_R8 = 0 ...).
  static const char* const kNames[] = {"r8",  "r9",  "r10", "r11", "r12",    "r13",
                                       "r14", "r15", "rdi", "rsi", "rbp",    "rbx",
                                       "rdx", "rax", "rcx", "rsp", "rip",    "eflags",
                                       "csgsfs", "err", "trapno", "oldmask", "cr2"};
  static_assert(sizeof kNames / sizeof kNames[0] == NGREG, "one name per general register");
  for (int i = 0; i < NGREG; ++i)
    WriteRegister(kNames[i], static_cast<uint64_t>(uc->uc_mcontext.gregs[i]), &column);
#elif defined(__aarch64__)
  static const char* const kNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                       "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                       "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                       "x24", "x25", "x26", "x27", "x28", "x29", "x30"};
  for (int i = 0; i < 31; ++i) WriteRegister(kNames[i], uc->uc_mcontext.regs[i], &column);
  WriteRegister("sp", uc->uc_mcontext.sp, &column);
  WriteRegister("pc", uc->uc_mcontext.pc, &column);
  WriteRegister("pstate", uc->uc_mcontext.pstate, &column);
#else
  (void)uc;
  g_out.Str("  (not recorded on this processor)");
  column = 1;
#endif
  if (column != 0) g_out.Str("\n");
}

// ---- backtrace and modules ------------------------------------------------------------------

struct Frame {
  uintptr_t address;
  uintptr_t offset;  // in its module's file, when found
  char module[kModuleNameSize];
};

Frame g_frames[kMaxFrames];
void* g_returnAddresses[kMaxFrames];
char g_mapsLine[kMapsLineSize];
char g_readBuffer[kOutBufferSize];

// Reads a hexadecimal number at *p, advancing it.
uintptr_t ParseHex(const char** p) {
  uintptr_t value = 0;
  for (;; ++*p) {
    char c = **p;
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return value;
    value = value * 16 + static_cast<uintptr_t>(digit);
  }
}

// Skips count blank-separated fields at p.
const char* SkipFields(const char* p, int count) {
  for (int field = 0; field < count && *p != '\0'; ++field) {
    while (*p != ' ' && *p != '\0') ++p;
    while (*p == ' ') ++p;
  }
  return p;
}

// One maps line: "start-end perms offset dev inode   path". Frames inside the range get the
// path (or "[anonymous]") and their offset in the mapped file.
void MatchMapsLine(const char* line, int frames) {
  const char* p = line;
  uintptr_t start = ParseHex(&p);
  if (*p++ != '-') return;
  uintptr_t end = ParseHex(&p);
  const char* q = SkipFields(line, 2);  // range, perms
  uintptr_t fileOffset = ParseHex(&q);
  q = SkipFields(q, 3);                 // the rest of the offset, dev, inode
  const char* path = *q != '\0' ? q : "[anonymous]";
  for (int i = 0; i < frames; ++i) {
    Frame& frame = g_frames[i];
    if (frame.module[0] != '\0' || frame.address < start || frame.address >= end) continue;
    frame.offset = frame.address - start + fileOffset;
    size_t n = strnlen(path, kModuleNameSize - 1);
    memcpy(frame.module, path, n);
    frame.module[n] = '\0';
  }
}

// Calls onLine for every line of /proc/self/maps (lines cut to kMapsLineSize - 1 bytes).
template <class OnLine>
void ForEachMapsLine(OnLine onLine) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  size_t length = 0;
  for (;;) {
    ssize_t n = read(fd, g_readBuffer, sizeof g_readBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = g_readBuffer[i];
      if (c == '\n') {
        g_mapsLine[length] = '\0';
        onLine(g_mapsLine);
        length = 0;
      } else if (length + 1 < sizeof g_mapsLine) {
        g_mapsLine[length++] = c;
      }
    }
  }
  if (length > 0) {
    g_mapsLine[length] = '\0';
    onLine(g_mapsLine);
  }
  close(fd);
}

// The backtrace starts at the frame of the faulting instruction when the unwinder went
// through the signal frame to it; the handler's own frames come before and are left out.
void WriteBacktrace(const void* context) {
  g_out.Str("backtrace:\n");
  int count = backtrace(g_returnAddresses, kMaxFrames);
  uintptr_t pc = ContextPc(context);
  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<uintptr_t>(g_returnAddresses[i]) == pc) {
      first = i;
      break;
    }
  }
  int frames = 0;
  if (pc != 0 && (count == 0 || reinterpret_cast<uintptr_t>(g_returnAddresses[first]) != pc))
    g_frames[frames++] = Frame{pc, 0, {}};  // the unwinder did not reach it: listed first
  for (int i = first; i < count && frames < kMaxFrames; ++i)
    g_frames[frames++] = Frame{reinterpret_cast<uintptr_t>(g_returnAddresses[i]), 0, {}};
  ForEachMapsLine([frames](const char* line) { MatchMapsLine(line, frames); });
  for (int i = 0; i < frames; ++i) {
    g_out.Str("  #");
    g_out.Dec(static_cast<uint64_t>(i));
    g_out.Str(" ");
    g_out.Hex(g_frames[i].address, 16);
    g_out.Str(" ");
    if (g_frames[i].module[0] == '\0') {
      g_out.Str("?\n");
      continue;
    }
    g_out.Str(g_frames[i].module);
    g_out.Str("+");
    g_out.Hex(g_frames[i].offset, 0);
    g_out.Str("\n");
  }
}

void CopyMaps() {
  g_out.Str("maps:\n");
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    g_out.Str("  (unreadable)\n");
    return;
  }
  for (;;) {
    ssize_t n = read(fd, g_readBuffer, sizeof g_readBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    g_out.Bytes(g_readBuffer, static_cast<size_t>(n));
  }
  close(fd);
}

}  // namespace

const char* CrashSignalName(int signalNumber) {
  for (const SignalName& entry : kSignalNames)
    if (entry.number == signalNumber) return entry.name;
  return "signal";
}

void PrepareCrashBacktrace() {
  void* frames[2];
  backtrace(frames, 2);
}

void WriteCrashReport(int fd, const char* appName, int signalNumber, const siginfo_t* info,
                      const void* context) {
  g_out.fd = fd;
  g_out.used = 0;
  g_out.Str(appName);
  g_out.Str(" crash report, format ");
  g_out.Dec(kCrashReportFormat);
  g_out.Str("\nsignal: ");
  g_out.Str(CrashSignalName(signalNumber));
  g_out.Str(" (");
  g_out.Dec(static_cast<uint64_t>(signalNumber));
  g_out.Str(")\nsi_code: ");
  g_out.SignedDec(info != nullptr ? info->si_code : 0);
  g_out.Str("\nfault address: ");
  g_out.Hex(info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0, 16);
  g_out.Str("\nprocess: ");
  g_out.Dec(static_cast<uint64_t>(getpid()));
  g_out.Str("\nthread: ");
  g_out.Dec(static_cast<uint64_t>(syscall(SYS_gettid)));
  g_out.Str("\n");
  WriteTime();
  WriteRegisters(context);
  WriteBacktrace(context);
  CopyMaps();
  g_out.Str("end of report\n");
  g_out.Flush();
}

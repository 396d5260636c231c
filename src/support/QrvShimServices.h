// QrvShimServices: everything the engine library asks of the program that hosts it (trace
// output, data-file locations, named settings, host names), with a default answer for each
// operation; a host derives from it and overrides what it supports. COutlookShimServices is
// this add-in's host class.
//
// The virtual operations keep a fixed slot order (the comment at each block names its slots):
// engine code compiled against this interface reaches them by position. Operations nothing
// calls carry harmless signatures and the default result noted beside them; slot 43 has no
// default, so every host class supplies it.
//
// Ownership: the object owns its layout when it created it (dirs == nullptr at construction).
// Threads: built and destroyed on one thread; GetSettingsXml and GetPolicyXml may be called
// from any thread (each cache has its own lock); nothing else changes after construction.
#pragma once

#include "model/PrintfFormat.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

#include "model/QrvString.h"
#include "model/QrvVector.h"

class QrvDirs;

// Host names are cut to this many characters (plus the terminator).
constexpr int kShimHostNameSize = 128;
// A cached settings or policy file is looked at again only this long after the last check.
constexpr int64_t kSettingsRecheckSeconds = 10;

extern const char* const kEmptySettingsXml;
extern const char* const kEmptyPolicyXml;

class QrvShimServices {
 public:
  // hostName is copied and cut at 127 characters. With dirs == nullptr the object creates a
  // layout of dirsRole (without data-directory creation) and owns it.
  explicit QrvShimServices(const char* hostName, QrvDirs* dirs = nullptr, int dirsRole = 0);
  QrvShimServices(const QrvShimServices&) = delete;
  QrvShimServices& operator=(const QrvShimServices&) = delete;

  // Slot 0.
  virtual ~QrvShimServices();
  // Slot 1: writes "ERR: %s: %s\n" to standard output.
  virtual void ReportError(const char* name, const char* text);
  // Slot 2: nothing.
  virtual void Reserved2();

  // Slots 3-26: six groups of four trace forms, one group per trace level; all do nothing
  // here. The engine calls TraceNotice (slot 10) and TraceError (slot 22), the address book
  // TraceWarningV (slot 15).
  // Group 1: progress traces (slots 3-6).
  virtual void TraceProgressV(const char* file, int line, const char* module, const char* format,
                        va_list args);
  virtual void TraceProgressVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceProgressText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceProgress(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);
  // Group 2: notice traces (slots 7-10).
  virtual void TraceNoticeV(const char* file, int line, const char* module, const char* format,
                      va_list args);
  virtual void TraceNoticeVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceNoticeText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceNotice(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);
  // Group 3: method traces (slots 11-14).
  virtual void TraceMethodV(const char* file, int line, const char* module, const char* format,
                      va_list args);
  virtual void TraceMethodVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceMethodText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceMethod(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);
  // Group 4: warning traces (slots 15-18).
  virtual void TraceWarningV(const char* file, int line, const char* module, const char* format,
                       va_list args);
  virtual void TraceWarningVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceWarningText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceWarning(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);
  // Group 5: error traces (slots 19-22).
  virtual void TraceErrorV(const char* file, int line, const char* module, const char* format,
                     va_list args);
  virtual void TraceErrorVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceErrorText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceError(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);
  // Group 6: detail traces (slots 23-26).
  virtual void TraceDetailV(const char* file, int line, const char* module, const char* format,
                      va_list args);
  virtual void TraceDetailVNoModule(const char* file, int line, const char* format, va_list args);
  virtual void TraceDetailText(const char* format, ...) QRV_PRINTF(2, 3);
  virtual void TraceDetail(const char* file, int line, const char* module, const char* format, ...)
      QRV_PRINTF(5, 6);

  // Slots 27, 28: nothing.
  virtual void Reserved27(const char* file, int line, const char* module, const void* data,
                          int32_t length);
  virtual void Reserved28(const char* file, int line, const char* module, int32_t code,
                          const char* a, const char* b, const char* c);

  // Slot 29: the perimeter flag.
  virtual bool IsPerimeterHost();
  // Slots 30-35: false.
  virtual bool Reserved30();
  virtual bool Reserved31();
  virtual bool Reserved32();
  virtual bool Reserved33();
  virtual bool Reserved34();
  virtual bool Reserved35();

  // Slot 36: the current settings text (copy) and the file's last seen modification time
  // (0 before the file was ever read); outModTime may be null. See QrvShimServices.cpp for
  // the freshness rule.
  virtual QrvString GetSettingsXml(int64_t* outModTime);
  // Slot 37: the same for the policy text.
  virtual QrvString GetPolicyXml(int64_t* outModTime);

  // Slots 38-42, 44: false (slot 42 nothing); slot 43 abstract.
  virtual bool Reserved38(const char* name);
  virtual bool Reserved39(const char* name, QrvString& out);
  virtual bool Reserved40(const char* name, const char* value);
  virtual bool Reserved41(int32_t kind, const char* name);
  virtual void Reserved42(const char* name);
  virtual int32_t Reserved43(const char* name) = 0;
  virtual bool Reserved44(const char* name, int32_t value);
  // Slot 45: copies name into out and returns false.
  virtual bool Reserved45(const char* name, QrvString& out);
  // Slots 46-53: 0, false or nothing.
  virtual int32_t Reserved46(const char* name);
  virtual bool Reserved47(const char* name, QrvString& out);
  virtual void Reserved48(const char* name);
  virtual int32_t Reserved49();
  virtual bool Reserved50(const char* name, const char* value);
  virtual void Reserved51();
  virtual bool Reserved52(QrvString& out);
  virtual int32_t Reserved53(const char* name, int32_t value);

  // Slots 54-57: the layout's directory requests (QrvDirs).
  virtual bool GetInstallDir(QrvString& out);
  virtual bool GetPluginsDir(QrvString& out);
  virtual bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName);
  virtual bool FindDataFile(QrvString& out, const char* subdir, const char* fileName,
                            const char* scope, bool create);

  // Slots 58-60: -1, false, 0.
  virtual int32_t Reserved58(const char* name);
  virtual bool Reserved59(const char* name, QrvString& out);
  virtual int32_t Reserved60();

  // Slots 61, 62: the machine's names (true; the short name is "unknown" when unreadable).
  virtual bool GetFullHostName(QrvString& out);
  virtual bool GetShortHostName(QrvString& out);
  // Slot 63: the layout (owned by this object or by the creator's caller).
  virtual QrvDirs* GetDirs();
  // Slot 64: the constant text "..".
  virtual const char* Reserved64();
  // Slots 65, 66: nothing, 0.
  virtual void Reserved65(const char* name);
  virtual int32_t Reserved66(const char* name);
  // Slot 67: no setting has a value: false, out emptied.
  virtual bool LookupSetting(const char* name, QrvString& out);
  // Slots 68-80: nothing, 0 or false; slot 76 returns 1, slot 77 true.
  virtual void Reserved68();
  virtual int32_t Reserved69(const char* name);
  virtual bool Reserved70(const char* name);
  virtual bool Reserved71(const char* name, QrvString& out);
  virtual void Reserved72(const char* name, const char* value);
  virtual int32_t Reserved73();
  virtual bool Reserved74(int32_t value);
  virtual bool Reserved75(const char* name, int32_t value);
  virtual int32_t Reserved76();
  virtual bool Reserved77();
  virtual bool Reserved78(const char* name, const char* value);
  virtual void Reserved79(int32_t value);
  virtual bool Reserved80(const char* name);
  // Slot 81: empty text.
  virtual QrvString Reserved81(const char* name, const char* value);
  // Slot 82: 15.
  virtual int32_t Reserved82();
  // Slots 83-87: true.
  virtual bool Reserved83();
  virtual bool Reserved84();
  virtual bool Reserved85();
  virtual bool Reserved86();
  virtual bool Reserved87();

  // Not virtual: the host name given at construction.
  const char* HostName() const { return m_hostName; }
  // Where the caches read from (may be empty: then the built-in documents stay).
  const QrvString& SettingsPath() const { return m_settingsPath; }
  const QrvString& PolicyPath() const { return m_policyPath; }

 protected:
  // One cached file: item 0 of text is the current text.
  struct FileCache {
    QrvStringVector text;
    int64_t lastCheck = 0;    // seconds since 1970 of the last freshness check
    int64_t lastModTime = 0;  // the file's modification time when it was last read
    std::mutex lock;
  };
  // The freshness rule of slots 36 and 37, with now in seconds (exposed for tests).
  QrvString CachedText(FileCache& cache, const QrvString& path, int64_t now, int64_t* outModTime);
  FileCache& SettingsCache() { return m_settings; }
  FileCache& PolicyCache() { return m_policy; }

 private:
  void ReadHostNames();

  char m_hostName[kShimHostNameSize] = {};
  int32_t m_reserved = -1;
  QrvDirs* m_dirs = nullptr;
  bool m_perimeter = false;
  QrvString m_fullHostName;
  QrvString m_shortHostName;
  QrvString m_settingsPath;
  QrvString m_policyPath;
  FileCache m_settings;
  FileCache m_policy;
  bool m_ownsDirs = false;
};

// Data files from one data directory (subdirectories "collab", "common", ...) instead of the
// layout, for runs outside Outlook (the qrv program, tests, benchmarks, fuzzing).
// dataDir empty: $QRV_DATA_DIR when set, else the data directory of this source tree.
std::string ShimDataDir(std::string dataDir);
// dataDir / subdir / fileName (empty parts skipped) into out; true when that file exists.
bool ShimDataDirFilePath(const std::string& dataDir, QrvString& out, const char* subdir,
                         const char* fileName);

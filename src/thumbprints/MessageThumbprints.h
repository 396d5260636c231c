// MessageThumbprints: the thumbprint engine, one per add-in. It turns a captured message into
// its thumbprint table: digests of dictionary words and script runs, obscured phone numbers
// and web domains with clear-text twins, attachment digests, image features and relay
// addresses. Keys and the order in which they are added are part of the report format.
//
// Threads: Initialize runs once, on one thread, before any other call (it loads the word
// lists, the URL templates and the numeric matcher, and fills the process-wide template
// table). Afterwards the engine is only read, and ComputeThumbprints (through
// QrvMessage::getThumbprints) may run on several threads at the same time, each on its own
// message and table; a message and its cached views belong to one thread at a time. What the
// computation shares is safe to share: the word table, the numeric matcher and the URL
// template table are only read after Initialize; the CRC, byte-class and key tables are
// compile-time or function-local constants; the charset tables are built once under the
// language's static-initialisation guarantee; code-page converters are kept per thread; the
// private-address list re-reads its file under its own lock; the host services' settings
// caches have their own locks, and the trace sink is an atomic pointer. Initialize,
// destruction and LoadUrlTemplates/SetAnalyzerDataDir must not run while a computation does.
#pragma once

#include "model/PrintfFormat.h"

#include <cstdint>
#include <memory>

#include "model/QrvHashTable.h"

class NumericMatcher;
class QrvMessage;
class QrvShimServices;

// Relay-address filter: an address counts as reserved when the reserved-address test accepts
// it (the reserved dotted prefixes, or an exact entry of the private-address list). The
// engine constructs it with the reserved-prefix switch on and no network entries.
class IPMaskSet {
 public:
  explicit IPMaskSet(bool reservedPrefixes) : m_reservedPrefixes(reservedPrefixes) {}
  virtual ~IPMaskSet() = default;
  bool IsReserved(const char* address) const;

 private:
  bool m_reservedPrefixes;
};

// Word -> language mask (bit 0 English, bit 1 German, bit 2 Spanish) of the built-in word
// lists. The build lays the lists out as a table in the program's read-only data
// (data/wordlists/embed_wordlists.py), so a lookup reads it directly and nothing is built
// at start-up.
class LanguageWordTable {
 public:
  uint32_t Lookup(const char* word) const;  // 0 when absent or null
  int32_t Count() const;                    // distinct words of the lists
};

class MessageThumbprints : public IPMaskSet {
 public:
  MessageThumbprints();
  ~MessageThumbprints() override;
  MessageThumbprints(const MessageThumbprints&) = delete;
  MessageThumbprints& operator=(const MessageThumbprints&) = delete;

  // False only when hostServices is null. Loads the built-in word lists, the extended URL
  // templates ("collab"/"extended_urls.xml") and the numeric matcher
  // ("common"/"numeric_match.xml") through the host services' data-file paths; a missing or
  // bad data file falls back to the loader's built-in default.
  bool Initialize(QrvShimServices* hostServices);
  // False, adding nothing, when not initialised or message/table is null. Otherwise adds the
  // seven families in order and returns true. language is passed through by the message and
  // not used; profile true selects "collab", false "autojunk" (image keys only).
  bool ComputeThumbprints(QrvMessage* message, QrvStringMap* table, int language, bool profile);
  bool IsInitialized() const { return m_initialized; }

  const LanguageWordTable& Words() const { return m_words; }
  NumericMatcher* Matcher() const { return m_matcher.get(); }

 private:
  void Trace(const char* format, ...) const QRV_PRINTF(2, 3);

  QrvShimServices* m_services = nullptr;
  LanguageWordTable m_words;
  std::unique_ptr<NumericMatcher> m_matcher;
  bool m_initialized = false;
};

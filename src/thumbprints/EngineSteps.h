// The steps of the thumbprint computation, one family each, as free functions so that each
// can be exercised on its own. MessageThumbprints::ComputeThumbprints runs them in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/QrvString.h"

class MessageThumbprints;
class NumericMatcher;
class QrvMessage;
class QrvStringMap;
class QrvStringVector;

namespace engine {

constexpr int kTokenBufferSize = 191;      // the tokenizer's output buffer; tokens are < 191 bytes
constexpr int kMinWordText = 20;           // texts shorter than this give no word digests
constexpr int kMaxWordLetters = 32;        // words of 32 letters or more are dropped
constexpr int kMinLanguageLetters = 20;    // letters a language needs for its digest
constexpr int kDistinctWords = 6;          // distinct words a language needs for its digest
constexpr int kMinScriptBytes = 20;        // a script run needs more bytes than this
constexpr int kMaxDomainValue = 255;       // domain values are trimmed to this many bytes
constexpr int kMaxObjectDigests = 5;       // VRunkn / ATunkn keys per message
constexpr int32_t kMinObjectBytes = 20;    // objects smaller than this get no digest
constexpr int32_t kMaxObjectBytes = 1048576;  // objects larger than this get no digest
constexpr int kPhoneDigitsKept = 63;       // digits kept by the phone scanner

// Candidate map: key text -> repetitions, in byte order of the keys.
using CandidateMap = std::map<std::string, int>;

// The framed block of a plain text (see WordThumbprints.cpp), or false when there is none.
bool FindFramedBlock(const QrvString& text, int32_t* start, int32_t* end);

// Step 1 words: prefix + "es"/"de"/"en" digests of the dictionary words of text.
void AddWordThumbprints(QrvStringMap& table, const char* prefix, const char* text, int32_t length);

// Step 1 numbers and domains: NM.i / DT.i with their "plain." twins. Null texts are absent.
void AddNumberAndDomainThumbprints(NumericMatcher* matcher, QrvStringMap& table,
                                   const QrvString* text, const QrvString* html,
                                   const QrvStringVector* links, const QrvString* subject);
// The candidate keys (name + registered domain, or empty) of link hosts, by host: the text
// between a link's scheme and its first '/', '?' or '#'. Links repeat their hosts within a
// text and across the texts of a message, so one cache serves the texts of one message and
// one name; its keys point into those texts, which must outlive it.
using HostDomainCache = std::unordered_map<std::string_view, std::string>;
// Adds name + the registered domain of each http(s) link of text to map; cache may be null.
void CollectUrlDomains(const QrvString& text, CandidateMap& map, const char* name,
                       HostDomainCache* cache = nullptr);
void ScanPhoneNumbers(const char* text, int32_t length, CandidateMap& map);
// The same for the text followed by a line feed (which closes a number at its end).
void ScanPhoneNumbersOfLine(const char* text, int32_t length, CandidateMap& map);
bool LooksLikeTimestamp(const char* digits, int32_t length);
void TrimDomainValue(QrvString& domain);

// Steps 2 and 3: script runs and raw text.
constexpr int kScriptCount = 7;   // P0..P6 are scripts, P7 every non-blank character
constexpr int kAllNonBlank = 7;
void SplitByScript(const char* text, int32_t length, QrvString parts[8]);
const char* ScriptCode(int index);

// Steps 4 and 5: attachment and inline-object digests.
// "VRunkn.j" for attachments, then "ATunkn.j" for inline objects followed by attachments.
void AddObjectDigests(QrvMessage& message, QrvStringMap& table);

// Step 7: relay and originating addresses.
bool ExtractDottedAddress(const char* value, QrvString& out);
void AddReceivedAddressThumbprints(const MessageThumbprints& engine, QrvMessage& message,
                                   QrvStringMap& table);

}  // namespace engine

// Image keys of step 6 ("IMgif.n", "CTgif.n", ...): true when at least one key was added.
bool AddImageThumbprints(QrvMessage* message, bool inlineImages, bool profile, QrvStringMap* table, int counter);

// Obscured-text decoder and producer. The alphabets are fixed tables (data/keytable/
// alphabets.txt); decoding reads the input up to its terminator only and never writes more
// than the caller's capacity.
#include "analyzers/ObscuredText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/AsciiClass.h"

namespace {

constexpr char kDomainObscured[] =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr";
constexpr char kDomainPlain[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_";
constexpr char kTextObscured[] =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr.=%(-_*:$#!),;@?";
constexpr char kTextPlain[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

struct Mode {
  const char* obscured;  // M symbols
  const char* plain;     // the plain symbols; value `other` stands for any other character
  int modulus;           // M
  int endValue;          // D
  int offset;            // 11 x M: keeps (c - 11 b + offset) non-negative
  int other;             // plain value of a character outside the alphabet
  int maxChars;          // the producer cuts texts here
};

constexpr Mode kModes[2] = {
    {kDomainObscured, kDomainPlain, 64, 39, 704, 38, 26},
    {kTextObscured, kTextPlain, 80, 70, 880, 69, 64},
};
static_assert(sizeof kDomainObscured - 1 == 64 && sizeof kTextObscured - 1 == 80);
static_assert(sizeof kDomainPlain - 1 == 39 && sizeof kTextPlain - 1 == 69);

constexpr int kDomainSymbolsTotal = 27;  // mode 0 values always have 27 symbols
constexpr int kTextEndSymbols = 4;       // mode 1 values end with four end symbols

// Reverse table of an alphabet: byte -> position, or `missing` when absent.
constexpr std::array<int16_t, 256> ReverseTable(const char* symbols, int16_t missing) {
  std::array<int16_t, 256> table{};
  for (auto& v : table) v = missing;
  for (int16_t i = 0; symbols[i] != '\0'; ++i)
    table[static_cast<unsigned char>(symbols[i])] = i;
  return table;
}

constexpr auto kObscuredValue0 = ReverseTable(kDomainObscured, 64);
constexpr auto kObscuredValue1 = ReverseTable(kTextObscured, 80);
constexpr auto kPlainValue0 = ReverseTable(kDomainPlain, 38);
constexpr auto kPlainValue1 = ReverseTable(kTextPlain, 69);

const Mode* ModeOf(int mode) {
  return mode == kObscureModeDomain || mode == kObscureModeText ? &kModes[mode] : nullptr;
}

int ObscuredValue(int mode, char c) {
  const auto& table = mode == 0 ? kObscuredValue0 : kObscuredValue1;
  return table[static_cast<unsigned char>(c)];
}

// Plain value of a character: upper-case letters count as lower-case ones.
int PlainValue(int mode, char c) {
  c = ascii::ToLower(c);
  const auto& table = mode == 0 ? kPlainValue0 : kPlainValue1;
  return table[static_cast<unsigned char>(c)];
}

}  // namespace

const char* ObscuredAlphabet(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "domain-obscured") == 0) return kDomainObscured;
  if (std::strcmp(name, "domain-plain") == 0) return kDomainPlain;
  if (std::strcmp(name, "text-obscured") == 0) return kTextObscured;
  if (std::strcmp(name, "text-plain") == 0) return kTextPlain;
  return nullptr;
}

int32_t tp_unobscure(int mode, const char* s, char* output, int32_t capacity) {
  if (output == nullptr || capacity <= 0) return 0;
  output[0] = '\0';
  const Mode* m = ModeOf(mode);
  if (m == nullptr || s == nullptr || s[0] == '\0') return 0;

  int b = ObscuredValue(mode, s[0]);
  for (int32_t count = 1;; ++count) {
    if (count >= capacity) {
      std::printf("error in tp_unobscure count=%d\n", count);
      output[count - 1] = '\0';
      break;
    }
    if (s[count] == '\0') {
      output[count - 1] = '\0';
      break;
    }
    const int c = ObscuredValue(mode, s[count]);
    const int val = (c - 11 * b + m->offset) % m->modulus;
    if (val < m->endValue) {
      output[count - 1] = val == m->other && mode == kObscureModeText ? '\0' : m->plain[val];
    } else {
      if (val > m->endValue) std::printf("error in tp_unobscure val=%d\n", val);
      output[count - 1] = '\0';  // val == D is the regular end of the value
      break;
    }
    b = c;
  }
  return static_cast<int32_t>(std::strlen(output));
}

bool tp_obscure(int mode, const char* text, QrvString& out) {
  const Mode* m = ModeOf(mode);
  if (m == nullptr || text == nullptr) return false;
  const size_t length = std::strlen(text);
  const int k = length < static_cast<size_t>(m->maxChars) ? static_cast<int>(length) : m->maxChars;

  // The first symbol is a hash of the text: it only seeds the chain.
  uint32_t x = 1;
  for (int i = 0; i < k; ++i) x = 37u * x + static_cast<uint32_t>(PlainValue(mode, text[i]));
  int h = static_cast<int>(std::llabs(static_cast<long long>(static_cast<int32_t>(x))) % m->modulus);

  QrvString result;
  if (!result.AppendChar(m->obscured[h])) return false;
  for (int i = 0; i < k; ++i) {
    h = (PlainValue(mode, text[i]) + 11 * h) % m->modulus;
    if (!result.AppendChar(m->obscured[h])) return false;
  }
  const int ends = mode == kObscureModeText ? kTextEndSymbols : kDomainSymbolsTotal - 1 - k;
  for (int i = 0; i < ends; ++i) {
    h = (11 * h + m->endValue) % m->modulus;
    if (!result.AppendChar(m->obscured[h])) return false;
  }
  out = std::move(result);
  return true;
}

bool ObscurableText(int mode, const char* text) {
  const Mode* m = ModeOf(mode);
  if (m == nullptr || text == nullptr) return false;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(m->maxChars)) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    c = ascii::ToLower(c);
    if (std::strchr(m->plain, c) == nullptr || c == '\0') return false;
    if (mode == kObscureModeDomain && c == '_') return false;  // '_' is the "other" symbol
  }
  return true;
}

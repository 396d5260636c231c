// The renderer's runs: bytes that the current state handles alike, taken at once. Each
// scanner does exactly what the state's handler would do byte by byte (HtmlTextRenderer.cpp)
// and stops before the byte that needs the handler, or takes that byte too when its handler
// needs nothing but the tag text and the position (the '<' after text, the byte that ends
// an element name, quoted values and the closing '>' of attributes). The input is read only
// inside [m_pos, m_inputLength) and the tag text never grows past kMaxTagText.
#include <algorithm>
#include <bit>
#include <cstring>

#include "model/AsciiClass.h"
#include "thumbprints/HtmlTextBytes.h"
#include "thumbprints/HtmlTextRenderer.h"

using html::IsInlineBlank;
using html::IsPlainTextByte;

namespace {

// Eight bytes at a time (little-endian loads): the high bit of each byte that is zero.
// A borrow may also mark a byte above a zero one, never one below it, and no zero byte
// goes unmarked: the fast path stops at the lowest mark at the latest, and the byte rule
// decides there.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
uint64_t ZeroBytes(uint64_t t) { return (t - kOnes) & ~t & kHighs; }

// Bytes that end the fast path of a text run: those below ' ' (the blanks other than ' '
// among them), '&' and '<'; and the spaces.
uint64_t StopBytes(uint64_t w) {
  return ZeroBytes(w & (kOnes * 0xE0)) | ZeroBytes(w ^ (kOnes * '&')) | ZeroBytes(w ^ (kOnes * '<'));
}
uint64_t SpaceBytes(uint64_t w) { return ZeroBytes(w ^ (kOnes * ' ')); }

}  // namespace

// AppendTag(html::Normalise(b)) for each input byte in [from, to). The loop stops at the
// end of the room as a loop that may leave early: compilers then keep it a plain byte loop
// (a vectorised one emulates the two table look-ups per byte at a higher cost).
inline void HtmlTextRenderer::AppendTagRun(int32_t from, int32_t to) {
  const unsigned char* in = m_input;
  char* out = m_tag;  // locals: the stores cannot change them
  int32_t n = m_tagLength;
  uint32_t letters = m_tagLetters;
  for (int32_t i = from; i < to; ++i) {
    if (n == kMaxTagText) break;
    const unsigned char c = html::Normalise(in[i]);
    out[n++] = static_cast<char>(c);
    letters |= html::kLetterMasks[c];
  }
  m_tagLetters = letters;
  m_tagLength = n;
  m_tag[n] = '\0';
}

// Plain bytes, each blank that follows one of them (a single blank between words is
// emitted as it is) and the plain bytes after it. Words and single spaces go eight bytes
// at a time; any other byte, and a space after a blank, takes the byte rule.
int32_t HtmlTextRenderer::ScanText() {
  const unsigned char* in = m_input;
  const int32_t n = m_inputLength;
  int32_t end = m_pos;
  bool afterBlank = false;  // the byte before end is a blank of the run
  while (end < n) {
    if constexpr (std::endian::native == std::endian::little) {
      if (end <= n - 8) {
        uint64_t w;
        std::memcpy(&w, in + end, sizeof w);
        const uint64_t spaces = SpaceBytes(w);
        const uint64_t doubles = spaces & ((spaces << 8) | (afterBlank ? 0x80u : 0u));
        const uint64_t cut = StopBytes(w) | doubles;
        if (cut == 0) {
          end += 8;
          afterBlank = (spaces >> 63) != 0;
          continue;
        }
        const int k = std::countr_zero(cut) / 8;
        if (k > 0) {
          end += k;
          afterBlank = in[end - 1] == ' ';
        }
      }
    }
    const unsigned char c = in[end];
    if (IsPlainTextByte(c)) {
      afterBlank = false;
    } else if (IsInlineBlank(c) && !afterBlank) {
      afterBlank = true;
    } else {
      break;
    }
    ++end;
  }
  const char* run = reinterpret_cast<const char*>(in + m_pos);
  EmitPlainRun(run, end - m_pos, IsInlineBlank(in[end - 1]));
  if (end < n && in[end] == '<') {  // the tag that ends the run opens at once (OnText)
    m_beforeTag = in[end - 1];
    ClearTag();
    m_state = kTagName;
    ++end;
  }
  return end;
}

// The bytes of an element name, unless they may open a comment or a declaration ("<!").
int32_t HtmlTextRenderer::ScanTagName(unsigned char b) {
  const bool declaration = m_tagLength < 3 && (m_tagLength == 0 ? b == '!' : m_tag[0] == '!');
  if (declaration) return m_pos;
  const unsigned char* in = m_input;
  const int32_t stop = m_pos + std::min(m_inputLength - m_pos, kMaxElementName - m_tagLength);
  int32_t end = m_pos;
  while (end < stop && !html::EndsElementName(in[end])) ++end;
  AppendTagRun(m_pos, end);  // no blank in the run: normalising lowers capitals only
  if (end < m_inputLength && html::EndsElementName(in[end])) {  // the end of the name (OnTagName)
    EndElementName(in[end]);
    ++end;
  }
  return end;
}

// Attribute bytes with the quote tracker, each quoted value with the quote that closes it
// (what the quoted states do), and the '>' that ends the tag (OnAttributes). A value whose
// closing quote never comes runs to the end of the input in its quoted state.
int32_t HtmlTextRenderer::ScanAttributes() {
  const unsigned char* in = m_input;
  const int32_t n = m_inputLength;
  int32_t end = m_pos;
  int quote = m_quote;
  while (end < n && in[end] != '>') {
    const unsigned char c = in[end++];
    if (ascii::IsCBlank(c)) continue;
    quote = TrackQuote(quote, c, &m_state);
    if (m_state == kAttributes) continue;
    const int32_t close = m_state == kDoubleQuoted ? QuotedEnd(end, '"', '"') : QuotedEnd(end, '\'', '"');
    if (close == n) {
      end = n;
      break;
    }
    end = close + 1;
    m_state = kAttributes;
    quote = 0;
  }
  m_quote = quote;
  if (end == n) {
    AppendTagRun(m_pos, end);
    return end;
  }
  AppendTagRun(m_pos, end + 1);  // with the '>'
  EndTagWithAttributes(end);
  return end + 1;
}

// The position of the first byte from from on that closes a quoted value (quote or
// other), or the end of the input.
int32_t HtmlTextRenderer::QuotedEnd(int32_t from, char quote, char other) const {
  const auto* p = m_input + from;
  const auto* const stop = m_input + m_inputLength;
  if (quote == other) {
    const void* found = std::memchr(p, quote, static_cast<size_t>(stop - p));
    return found == nullptr ? m_inputLength : static_cast<int32_t>(static_cast<const unsigned char*>(found) - m_input);
  }
  while (p < stop && *p != static_cast<unsigned char>(quote) && *p != static_cast<unsigned char>(other)) ++p;
  return static_cast<int32_t>(p - m_input);
}

// The bytes of a quoted value up to a byte that closes it.
int32_t HtmlTextRenderer::ScanQuoted(char quote, char other) {
  const int32_t end = QuotedEnd(m_pos, quote, other);
  AppendTagRun(m_pos, end);
  return end;
}

// Comment bytes other than '-' and '>': they only end a run of dashes (and the first one
// may be taken by the division rule, as every emitted byte).
int32_t HtmlTextRenderer::ScanComment() {
  int32_t end = m_pos;
  while (end < m_inputLength && m_input[end] != '-' && m_input[end] != '>') ++end;
  if (end > m_pos) {
    m_dashes = 0;
    if (m_divCapture == 1) {
      m_divText.AppendChar(static_cast<char>(ascii::ToLower(m_input[m_pos])));
      m_divCapture = 2;
    }
  }
  return end;
}

// Skipped text (script, style) up to the next stop byte.
int32_t HtmlTextRenderer::ScanUntil(unsigned char stop) {
  const void* found = std::memchr(m_input + m_pos, stop, static_cast<size_t>(m_inputLength - m_pos));
  return found == nullptr ? m_inputLength : static_cast<int32_t>(static_cast<const unsigned char*>(found) - m_input);
}


// A run of text from ScanText: what TextByte does for each of its bytes, at once.
void HtmlTextRenderer::EmitPlainRun(const char* bytes, int32_t n, bool endsInBlank) {
  if (!m_inPre) {
    m_lastWasSpace = endsInBlank;
    m_lineStart = false;
  }
  Emit(bytes, n, false);
  if (m_divCapture == 1) {
    m_divText.AppendChar(bytes[0]);
    m_divCapture = 2;
  }
}

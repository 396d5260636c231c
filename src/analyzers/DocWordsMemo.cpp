// The document tokenizer's memory of classified words. Long texts (HTML bodies above all)
// repeat the same links and addresses many times, and the analysis of a URL word costs
// thousands of instructions; its tokens depend only on the word and a few flags, so they
// are kept and queued again when the word comes back.
//
// Bounds (hostile text): a text of distinct words fills the memory up to kMaxMemoBytes and
// is then analysed word by word as before. A result that the queue or the template limit
// cut is never kept, and one is replayed only when it fits whole.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "analyzers/DocWords.h"
#include "analyzers/DocWordsMemo.h"
#include "analyzers/UrlTemplates.h"

namespace {

constexpr size_t kMaxMemoBytes = 1 << 20;  // bounds what a text of distinct words keeps

}  // namespace

const std::string& DocWords::MemoKey(const char* word, int32_t length, int32_t urlStart) {
  std::string& key = m_memo->key;  // its room is kept from word to word
  key.assign(word, static_cast<size_t>(length));
  key.append(reinterpret_cast<const char*>(&urlStart), sizeof urlStart);
  key.push_back(m_foundAsBare ? '1' : '0');
  key.push_back(m_skipPlainWords ? '1' : '0');
  return key;
}

bool DocWords::ReplayWord(const std::string& key) {
  const auto found = m_memo->results.find(key);
  if (found == m_memo->results.end()) return false;
  const WordMemo::Result& r = found->second;
  const int32_t templates = static_cast<int32_t>(r.templates.size());
  const int32_t queued = static_cast<int32_t>(r.tokens.size()) + templates;
  if (m_fill + queued >= kQueueSize || m_templateOutputs.Count() + templates >= kMaxTemplateOutputs)
    return false;  // the limits would cut it: analysed again
  for (const WordMemo::QueuedText& t : r.tokens)
    m_queue[m_fill++] = Token{r.texts.data() + t.offset, t.length, t.kind};
  for (const std::string& output : r.templates) {
    if (!m_templateOutputs.PushCopy(output.c_str())) continue;
    const QrvString* out = m_templateOutputs.At(m_templateOutputs.Count() - 1);
    QueueToken(out->CStr(), out->Length(), PUBLICWEBHOST_DOMAIN_ENTIRE);
  }
  std::memcpy(m_nested, r.nested.c_str(), r.nested.size() + 1);
  m_foundAsBare = r.foundAsBare;
  return true;
}

void DocWords::RememberWord(const std::string& key, int fillBefore, int32_t templatesBefore) {
  // A full queue or template list may have cut the result: it depends on what came before.
  if (m_fill >= kQueueSize || m_templateOutputs.Count() >= kMaxTemplateOutputs) return;
  if (m_memo->bytes >= kMaxMemoBytes) return;
  WordMemo::Result r;
  for (int i = fillBefore; i < m_fill; ++i) {
    const Token& t = m_queue[i];
    if (t.kind == PUBLICWEBHOST_DOMAIN_ENTIRE) continue;  // queued again from the outputs
    r.tokens.push_back({static_cast<int32_t>(r.texts.size()), t.length, t.kind});
    r.texts.append(t.text, static_cast<size_t>(t.length));
  }
  for (int32_t i = templatesBefore; i < m_templateOutputs.Count(); ++i)
    r.templates.emplace_back(m_templateOutputs.At(i)->CStr());
  r.nested = m_nested;
  r.foundAsBare = m_foundAsBare;
  m_memo->bytes += key.size() + r.texts.size() + r.nested.size() + sizeof r;
  for (const std::string& output : r.templates) m_memo->bytes += output.size();
  m_memo->results.emplace(key, std::move(r));
}

// Extended URL templates: loading and application. URL texts come from messages; the
// expressions come from a data file. Each search is bounded by PCRE2's match limits, each
// tokenizer by kMaxTemplateOutputs outputs. Placeholders are replaced one after another, so
// a value taken from the URL that holds a later placeholder's text is expanded too (the
// server computes its keys the same way); each expansion is cut at kMaxExpandedTemplate,
// so values nesting placeholders cannot multiply the output without bound.
#include "analyzers/UrlTemplates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analyzers/UrlParts.h"

namespace {

constexpr int32_t kTableBuckets = 64;  // a few dozen templates at most
// An expansion is cut here. Only a value nesting placeholders gets near it, and the token is
// handed out cut to 190 bytes anyway.
constexpr int32_t kMaxExpandedTemplate = 64 * 1024;

void DeleteTemplate(void* value) { delete static_cast<UrlTemplate*>(value); }

constexpr char kBuiltIn[] =
    "<?xml version='1.0'?><extended_url_data>"
    "<url domain_lookup=\"google.com\" fqdn_regex=\"(.*\\.)?(google\\.com)\" path_regex=\"(.*)\""
    " query_fields=\"*\" tp_template=\"%{fqdn[2]}/%{path[1]}?%{query[*]}\"/>"
    "<url domain_lookup=\"yahoo.com\" fqdn_regex=\"(.*\\.)?(yahoo\\.com)\" path_regex=\"(.*)\""
    " query_fields=\"*\" tp_template=\"%{fqdn[2]}/%{path[1]}?%{query[*]}\"/>"
    "<url domain_lookup=\"ad.doubleclick.net\" fqdn_regex=\"(ad\\.doubleclick\\.net)\""
    " path_regex=\"(.*)\" query_fields=\"*\" tp_template=\"%{fqdn[1]}/%{path[1]}?%{query[*]}\"/>"
    "<url domain_lookup=\"rds.yahoo.com\" fqdn_regex=\"(rds\\.yahoo\\.com)\""
    " path_regex=\"(.*)\" query_fields=\"*\" tp_template=\"%{fqdn[1]}/%{path[1]}?%{query[*]}\"/>"
    "<url domain_lookup=\"clk.atdmt.com\" fqdn_regex=\"(clk\\.atdmt\\.com)\""
    " path_regex=\"(.*)\" query_fields=\"*\" tp_template=\"%{fqdn[1]}/%{path[1]}?%{query[*]}\"/>"
    "<url domain_lookup=\"click.linksynergy.com\" fqdn_regex=\"(click\\.linksynergy\\.com)\""
    " path_regex=\"(.*)\" query_fields=\"*\" tp_template=\"%{fqdn[1]}/%{path[1]}?%{query[*]}\"/>"
    "</extended_url_data>";

QrvString Attribute(const QrvStringMap& record, const char* name) {
  const char* value = record.Get(name);
  return QrvString(value);  // a missing attribute counts as empty
}

// Builds one template from a record; null when the record is skipped.
std::unique_ptr<UrlTemplate> BuildTemplate(const QrvStringMap& record) {
  auto tpl = std::make_unique<UrlTemplate>();
  tpl->name = Attribute(record, ".domain_lookup");
  const QrvString fqdn = Attribute(record, ".fqdn_regex");
  const QrvString path = Attribute(record, ".path_regex");
  const QrvString fields = Attribute(record, ".query_fields");
  tpl->outputTemplate = Attribute(record, ".tp_template");
  if (tpl->name.Length() <= 1 || (fqdn.IsEmpty() && path.IsEmpty() && fields.IsEmpty()))
    return nullptr;
  tpl->fqdnExpr = std::make_unique<Pcre2Regex>(fqdn);
  tpl->pathExpr = std::make_unique<Pcre2Regex>(path);
  if (!tpl->fqdnExpr->IsValid() || !tpl->pathExpr->IsValid()) return nullptr;
  QrvString::Split(fields, ',', true, tpl->queryFields);
  tpl->queryFields.SortStrings(0);
  return tpl;
}

// Reads a placeholder index: digits with an optional sign, anything else -1.
// The text between a placeholder's prefix and its last two bytes ("]}"); empty when the
// placeholder is too short to have any.
QrvString PlaceholderArgument(const QrvString& placeholder, int32_t prefixLength) {
  QrvString argument;
  const int32_t count = placeholder.Length() - 2 - prefixLength;
  if (count > 0) placeholder.Substring(argument, prefixLength, count);
  return argument;
}

// Reads a placeholder index: digits with an optional sign, anything else -1.
int32_t PlaceholderIndex(const QrvString& placeholder, int32_t prefixLength) {
  return PlaceholderArgument(placeholder, prefixLength).ToInt(-1);
}

struct MatchedUrl {
  const UrlParts& parts;
  const std::vector<QrvString>& fqdn;
  const std::vector<QrvString>& path;
};

QrvString PlaceholderValue(const QrvString& placeholder, const MatchedUrl& url) {
  static constexpr char kFqdn[] = "%{fqdn[", kPath[] = "%{path[", kQuery[] = "%{query[";
  if (placeholder.StartsWithAt(0, kFqdn) || placeholder.StartsWithAt(0, kPath)) {
    const bool fqdn = placeholder.StartsWithAt(0, kFqdn);
    const std::vector<QrvString>& captures = fqdn ? url.fqdn : url.path;
    const int32_t n = PlaceholderIndex(placeholder, sizeof kFqdn - 1);
    if (n >= 1 && n <= static_cast<int32_t>(captures.size())) return captures[n - 1];
    return QrvString();
  }
  if (placeholder.StartsWithAt(0, kQuery)) {
    const QrvString name = PlaceholderArgument(placeholder, sizeof kQuery - 1);
    if (name.Equals("*")) return url.parts.query;
    return QrvString(url.parts.queryMap->Get(name.CStr()));
  }
  return QrvString();
}

// Every occurrence of placeholder in text replaced by value, left to right without reading
// the inserted values again; the result is cut at kMaxExpandedTemplate bytes.
QrvString ReplaceAllBounded(const QrvString& text, const QrvString& placeholder, const QrvString& value) {
  QrvString out;
  int32_t pos = 0;
  while (pos < text.Length() && out.Length() < kMaxExpandedTemplate) {
    int32_t at = text.Find(placeholder.CStr(), pos);
    if (at < 0) at = text.Length();
    out.Append(text.CStr() + pos, std::min(at - pos, kMaxExpandedTemplate - out.Length()));
    if (at == text.Length()) break;
    out.Append(value.CStr(), std::min(value.Length(), kMaxExpandedTemplate - out.Length()));
    pos = at + placeholder.Length();
  }
  return out;
}

// Expands "%{...}" placeholders (from each "%{" to the next "}" two bytes or more after
// it): each distinct placeholder, in the order of first appearance, is replaced everywhere
// in the text as it stands after the replacements before it.
QrvString ExpandTemplate(const QrvString& tpl, const MatchedUrl& url) {
  std::vector<QrvString> placeholders;
  int32_t pos = 0;
  while (pos < tpl.Length()) {
    const int32_t start = tpl.Find("%{", pos);
    const int32_t end = start >= 0 ? tpl.Find("}", start + 2) : -1;
    if (end < 0) break;
    QrvString placeholder;
    tpl.Substring(placeholder, start, end + 1 - start);
    bool seen = false;
    for (const QrvString& p : placeholders) seen = seen || p.Equals(placeholder.CStr());
    if (!seen) placeholders.push_back(placeholder);
    pos = end + 1;
  }
  QrvString out(tpl);
  for (const QrvString& placeholder : placeholders)
    out = ReplaceAllBounded(out, placeholder, PlaceholderValue(placeholder, url));
  return out;
}

bool QueryFieldsPresent(const UrlTemplate& tpl, const QrvStringMap& queryMap) {
  if (tpl.queryFields.IsEmpty() || tpl.queryFields.At(0)->Equals("*")) return true;
  for (int32_t i = 0; i < tpl.queryFields.Count(); ++i) {
    void* unused = nullptr;
    if (!queryMap.Lookup(tpl.queryFields.At(i)->CStr(), &unused)) return false;
  }
  return true;
}

// Every template's name and its dot-separated labels, kept beside the table by
// LoadUrlTemplates. A template applies only to a host whose last labels are its name, and
// the host's labels are pieces of the URL text, so a text that lacks one label of every
// name matches no template and is not taken apart. Without blank, control or zero bytes
// (which trimming and the C-string comparison skip) the labels stand in the text joined by
// their dots, so the whole name must be found there.
struct NameLabels {
  std::vector<std::string> whole;
  std::vector<std::vector<std::string>> names;
  std::array<std::vector<size_t>, 256> wholeByFirstByte;  // indexes into whole
  bool anyEmpty = false;    // an empty name is found in every text
  bool anyMark = false;     // a name holds '!' or '~'
  std::vector<size_t> firstDot;                          // of each whole name
  std::array<std::vector<size_t>, 256> wholeByAfterDot;  // by the byte after the first dot
  bool anyUndotted = false;  // a name has no dot with a byte after it
  int32_t tableCount = -1;  // the table's size when the labels were taken
};

NameLabels& TemplateNameLabels() {
  static NameLabels labels;
  return labels;
}

void TakeNameLabels(const QrvSimpleHashTable& table) {
  NameLabels& labels = TemplateNameLabels();
  labels.names.clear();
  labels.whole.clear();
  table.ForEach(
      [](const char* key, void*, void* user) {
        std::vector<std::string> pieces;
        const std::string_view name(key);
        size_t start = 0;
        for (size_t dot = name.find('.'); ; dot = name.find('.', start)) {
          pieces.emplace_back(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
          if (dot == std::string_view::npos) break;
          start = dot + 1;
        }
        static_cast<NameLabels*>(user)->whole.emplace_back(name);
        static_cast<NameLabels*>(user)->names.push_back(std::move(pieces));
      },
      &labels);
  for (std::vector<size_t>& list : labels.wholeByFirstByte) list.clear();
  labels.anyEmpty = false;
  labels.anyMark = false;
  labels.firstDot.clear();
  for (std::vector<size_t>& list : labels.wholeByAfterDot) list.clear();
  labels.anyUndotted = false;
  for (size_t k = 0; k < labels.whole.size(); ++k) {
    const std::string& name = labels.whole[k];
    labels.anyMark |= name.find_first_of("!~") != std::string::npos;
    const size_t dot = name.find('.');
    labels.firstDot.push_back(dot);
    if (dot == std::string::npos || dot + 1 >= name.size())
      labels.anyUndotted = true;
    else
      labels.wholeByAfterDot[static_cast<unsigned char>(name[dot + 1])].push_back(k);
    if (labels.whole[k].empty())
      labels.anyEmpty = true;
    else
      labels.wholeByFirstByte[static_cast<unsigned char>(labels.whole[k][0])].push_back(k);
  }
  labels.tableCount = table.Count();
}

// True when one of the whole names stands in text. When every name holds a dot with a byte
// after it (names are host names), a name can stand only where its first dot and the byte
// after it meet a dot of the text and the same byte: only such names are compared at each
// dot of the text. Otherwise one pass over the text compares the names that start with the
// byte at hand.
bool HoldsAWholeName(std::string_view text, const NameLabels& labels) {
  if (labels.anyEmpty) return true;
  if (!labels.anyUndotted) {
    for (size_t dot = text.find('.'); dot != std::string_view::npos && dot + 1 < text.size();
         dot = text.find('.', dot + 1)) {
      for (size_t k : labels.wholeByAfterDot[static_cast<unsigned char>(text[dot + 1])]) {
        const std::string& name = labels.whole[k];
        const size_t before = labels.firstDot[k];
        if (before > dot || text.size() - (dot - before) < name.size()) continue;
        if (std::memcmp(text.data() + dot - before, name.data(), name.size()) == 0) return true;
      }
    }
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    for (size_t k : labels.wholeByFirstByte[static_cast<unsigned char>(text[i])]) {
      const std::string& name = labels.whole[k];
      if (text.size() - i >= name.size() && std::memcmp(text.data() + i, name.data(), name.size()) == 0)
        return true;
    }
  }
  return false;
}

// False only when no template can match the URL text (a label of each name is missing).
bool MayMatchATemplate(std::string_view text, const QrvSimpleHashTable& table) {
  const NameLabels& labels = TemplateNameLabels();
  if (labels.tableCount != table.Count()) return true;  // the table changed behind us
  const bool plain = std::none_of(text.begin(), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (plain) return HoldsAWholeName(text, labels);
  for (const std::vector<std::string>& name : labels.names) {
    bool all = true;
    for (const std::string& label : name) all = all && text.find(label) != std::string_view::npos;
    if (all) return true;
  }
  return false;
}

}  // namespace

QrvSimpleHashTable& UrlTemplateTable() {
  static QrvSimpleHashTable table(kTableBuckets, DeleteTemplate, true);
  return table;
}

const char* BuiltInUrlTemplatesXml() { return kBuiltIn; }

int32_t LoadUrlTemplates(const QrvString& path) {
  QrvStringMapVector records;
  if (!path.IsEmpty()) records.LoadXmlFile(path.CStr());
  if (records.Count() == 0) {
    records.DeleteAll();
    records.LoadXml(kBuiltIn, static_cast<int32_t>(sizeof kBuiltIn - 1));
  }
  if (records.Count() == 0) return UrlTemplateTable().Count();

  QrvSimpleHashTable& table = UrlTemplateTable();
  table.Clear();
  for (int32_t i = 0; i < records.Count(); ++i) {
    std::unique_ptr<UrlTemplate> tpl = BuildTemplate(*records.At(i));
    if (tpl == nullptr) continue;
    const QrvString name = tpl->name;
    table.Set(name.CStr(), tpl.release());
  }
  TakeNameLabels(table);
  return table.Count();
}

// The marks are neither blanks, controls nor zero bytes: where the marked text is tested by
// whole names, the unmarked one is tested by whole names or by labels, and a name found
// whole in the marked text (or each of its labels) stands at the same places in the
// unmarked one, unless the name holds a mark itself.
bool MayMatchAUrlTemplate(std::string_view urlText) {
  const QrvSimpleHashTable& table = UrlTemplateTable();
  if (table.IsEmpty()) return false;
  return TemplateNameLabels().anyMark || MayMatchATemplate(urlText, table);
}

int32_t ApplyUrlTemplates(const QrvString& urlText, QrvStringVector& outputs) {
  const QrvSimpleHashTable& table = UrlTemplateTable();
  const std::string_view text(urlText.CStr(), static_cast<size_t>(urlText.Length()));
  if (table.IsEmpty() || !MayMatchATemplate(text, table)) return 0;
  std::unique_ptr<UrlParts> parts = SplitUrl(urlText);
  if (parts == nullptr || parts->labels->Count() == 0) return 0;

  int32_t added = 0;
  QrvString candidate;
  std::vector<QrvString> fqdn, path;
  for (int32_t i = parts->labels->Count() - 1; i >= 0; --i) {
    QrvString next(*parts->labels->At(i));
    if (i < parts->labels->Count() - 1) {
      next.AppendChar('.');
      next.Append(candidate);
    }
    candidate = std::move(next);

    if (outputs.Count() >= kMaxTemplateOutputs) break;
    const auto* tpl = static_cast<const UrlTemplate*>(table.Get(candidate.CStr()));
    if (tpl == nullptr) continue;
    if (!tpl->fqdnExpr->Search(parts->host, fqdn) || fqdn.empty()) continue;
    if (!tpl->pathExpr->Search(parts->path, path) || path.empty()) continue;
    if (!QueryFieldsPresent(*tpl, *parts->queryMap)) continue;
    const QrvString output = ExpandTemplate(tpl->outputTemplate, MatchedUrl{*parts, fqdn, path});
    if (outputs.PushCopy(output.CStr())) ++added;
  }
  return added;
}

// Extended URL templates: longer keys for links into large portals, search engines and
// advertising redirectors, whose links all share one registered domain.
//
// A template is selected by a whole-label suffix of the URL's host (exact, case-sensitive),
// must match its host expression and path expression with at least one capture group each,
// may require query parameters, and expands a placeholder text:
//   %{fqdn[N]} / %{path[N]}  capture N (from 1) of the host / path expression, else empty;
//   %{query[*]}               the whole query without '?';
//   %{query[name]}            the value of that query parameter, else empty;
//   any other %{...}          empty.
//
// The table is process-wide: LoadUrlTemplates fills it during the engine's initialisation,
// before any text is tokenized; afterwards it is only read (no lock), so ApplyUrlTemplates
// may run on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "analyzers/Pcre2Regex.h"
#include "model/QrvHashTable.h"
#include "model/QrvString.h"
#include "model/QrvVector.h"

// Outputs one tokenizer may collect from all its URLs; later matches produce nothing.
constexpr int32_t kMaxTemplateOutputs = 100;

struct UrlTemplate {
  QrvString name;                          // domain_lookup: the key in UrlTemplateTable()
  std::unique_ptr<Pcre2Regex> fqdnExpr;    // searched in the host
  std::unique_ptr<Pcre2Regex> pathExpr;    // searched in the path (no leading '/')
  QrvStringVector queryFields;             // required names, sorted ascending; "*" first = none
  QrvString outputTemplate;                // tp_template
};

// The process-wide table: domain_lookup -> owned UrlTemplate*.
QrvSimpleHashTable& UrlTemplateTable();

// The records used when extended_urls.xml cannot be opened or holds no record: two portal
// domains and four advertising / click-redirect hosts, all with path "(.*)" and query "*".
const char* BuiltInUrlTemplatesXml();

// Reads the records of path (extended_urls.xml: every element below the root is a record
// with the attributes domain_lookup, fqdn_regex, path_regex, query_fields, tp_template),
// or the built-in records when the file cannot be opened or holds none, and replaces the
// table with them in document order (a later record of the same name wins). Records with a
// domain_lookup of one byte or less, with nothing to match, or with an expression that does
// not compile are skipped. Returns the number of templates in the table.
int32_t LoadUrlTemplates(const QrvString& path);

// False only when no template can match urlText, nor any text made from it by turning some
// of its bytes into '!' or '~' (the marks the tokenizer sets in a URL after its host): a
// test that costs little beside ApplyUrlTemplates, for URLs that are not yet marked.
bool MayMatchAUrlTemplate(std::string_view urlText);

// Applies the table to a URL text as the tokenizer decoded it (host first, no scheme, no
// user part). Every whole-label suffix of the host is tried, shortest first; each template
// that matches appends one new QrvString to outputs, as long as outputs holds fewer than
// kMaxTemplateOutputs. Returns the number appended (0 when the text does not split).
int32_t ApplyUrlTemplates(const QrvString& urlText, QrvStringVector& outputs);

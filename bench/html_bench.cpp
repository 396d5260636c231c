// HTML rendering throughput on 1 MB documents of several shapes, and the rendered views of
// a whole message. Every shape must stay linear: the colour stack grows with every tag
// that is not closed, so the shapes with many void elements and stray closing tags are
// the ones that would show quadratic work.
#include <benchmark/benchmark.h>

#include <string>

#include "thumbprints/HtmlTextRenderer.h"

namespace {

constexpr size_t kDocumentSize = 1 << 20;

std::string Fill(const std::string& unit, size_t size = kDocumentSize) {
  std::string s;
  s.reserve(size + unit.size());
  while (s.size() < size) s += unit;
  return s;
}

// Opening tags nested as deep as the size allows, then all of them closed.
std::string Nested(const std::string& open, const std::string& close) {
  const size_t depth = kDocumentSize / (open.size() + close.size() + 1);
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += open + "x";
  for (size_t i = 0; i < depth; ++i) s += close;
  return s;
}

// Void elements (each pushed on the colour stack), then closing tags of a name that is not
// on it: each one looks for its name through the whole stack.
std::string VoidThenStrayClosers() {
  std::string s = Fill("<br>a", kDocumentSize / 2);
  s += Fill("</q>", kDocumentSize / 2);
  return s;
}

std::string Shape(int shape) {
  switch (shape) {
    case 0: return Fill("The quick brown fox jumps over the lazy dog.\r\n  Again,  and again. ");
    case 1: return Fill("<b>bold</b> <i>it</i> <a href=\"http://x.example/p?q=1\">link</a> ");
    case 2: return Nested("<div style=\"color:#333;background-color:#fff\"><font color=red>", "</font></div>");
    case 3: return Fill("<br><img src=\"i.gif\">word ");
    case 4: return VoidThenStrayClosers();
    case 5: return Fill("<table><tr><td bgcolor=white>cell<td>cell</tr>");
    case 7: return Fill("<a title=\"" + std::string(900, 't') + "\" onmouseover=x window.status=y>x</a> ");
    case 8: {
      // Attribute names without a value end: every lookup tries every occurrence.
      std::string tag = "<a ";
      while (tag.size() < 1200) tag += "'href=x";
      return Fill(tag + "> ");
    }
    default: return Fill("&amp;&#233;&eacute;&#x41;&nbsp;<!-- c -->text ");
  }
}

void BM_RenderHtml(benchmark::State& state) {
  const std::string html = Shape(static_cast<int>(state.range(0)));
  HtmlTextRenderer renderer;
  for (auto _ : state) {
    renderer.RenderHtml(html.data(), static_cast<int32_t>(html.size()), true);
    benchmark::DoNotOptimize(renderer.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
  state.counters["stack"] = renderer.ColourStackDepth();
}
BENCHMARK(BM_RenderHtml)
    ->ArgName("shape")
    ->Arg(0)   // plain text
    ->Arg(1)   // many small tags
    ->Arg(2)   // deep nesting
    ->Arg(3)   // many void elements
    ->Arg(4)   // void elements, then stray closing tags
    ->Arg(5)   // table rows and cells
    ->Arg(6)   // entities and comments
    ->Arg(7)   // long tags: every attribute lookup searches 1,000 bytes
    ->Arg(8)   // cut tags full of unterminated attribute values
    ->Unit(benchmark::kMillisecond);

}  // namespace

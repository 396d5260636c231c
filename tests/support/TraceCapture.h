// Test helper: collects the trace lines written while it lives (installs the process-wide
// trace sink and removes it again).
#pragma once

#include <string>
#include <vector>

#include "model/QrvTrace.h"

class TraceCapture {
 public:
  TraceCapture() { QrvSetTraceSink(&Collect, this); }
  ~TraceCapture() { QrvSetTraceSink(nullptr, nullptr); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // True when a line of that level contains text (level 0: any level).
  bool Has(const std::string& text, int level = 0) const {
    for (const auto& [l, line] : lines)
      if ((level == 0 || l == level) && line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const auto& entry : lines) all += std::to_string(entry.first) + " " + entry.second + "\n";
    return all;
  }
  void Clear() { lines.clear(); }

  std::vector<std::pair<int, std::string>> lines;

 private:
  static void Collect(int level, const char* line, void* user) {
    static_cast<TraceCapture*>(user)->lines.emplace_back(level, line);
  }
};

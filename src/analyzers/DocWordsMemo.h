// The memory of classified words of the document tokenizer (internal to its source files).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "analyzers/DocWords.h"

struct DocWords::WordMemo {
  struct QueuedText {
    int32_t offset;  // into texts
    int32_t length;
    int kind;
  };
  struct Result {
    std::string texts;                   // the token texts one after the other
    std::vector<QueuedText> tokens;      // in queue order, template outputs left out
    std::vector<std::string> templates;  // the template outputs the word added
    std::string nested;                  // the nested URL it left for the next round
    bool foundAsBare = false;
  };
  std::unordered_map<std::string, Result> results;
  std::string key;  // the key of the word being classified
  size_t bytes = 0;
};

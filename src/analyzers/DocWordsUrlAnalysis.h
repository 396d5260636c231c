// The URL analysis buffers of the document tokenizer (internal to its source files).
#pragma once

#include <cstdint>

#include "analyzers/DocWords.h"

struct DocWords::UrlAnalysis {
  char user[kBufferSize];
  char decoded[kUrlBufferSize];
  int32_t decodedLength = 0;
  int32_t hostEnd = 0;
  char labels[kMaxLabels][kBufferSize];
  int labelCount = 0;
  uint8_t address[4] = {0, 0, 0, 0};
  char domainTop[kBufferSize];
  char host[kBufferSize];
  char prefix[kBufferSize];
  char suffix[kBufferSize];
  bool hasUser = false;
  bool isAddress = false;
  bool unusual = false;

  // What the label scan of a host found.
  struct HostScan {
    int32_t end = 0;            // where the host ends in the URL text
    bool anyLabelByte = false;  // a letter, digit, '!' or '-' was seen
    bool anyDot = false;
  };

  // The steps of DocWords::AnalyzeHost (DocWordsUrl.cpp). The Take steps fill host,
  // domainTop, prefix and suffix, and say whether the host had their form.
  HostScan ParseLabels(const char* url, int32_t length, bool copy);
  bool TakeDottedAddress();
  bool TakeNumericHost(const HostScan& scan);
  void TakeRegisteredDomain();
  void TakeWholeHost(const char* url, int32_t end);

  void Reset() {
    user[0] = decoded[0] = domainTop[0] = host[0] = prefix[0] = suffix[0] = '\0';
    decodedLength = hostEnd = labelCount = 0;
    hasUser = isAddress = unusual = false;
  }
};

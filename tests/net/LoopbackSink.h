// A report sink started on a free loopback port for one test, recording to a file.
#pragma once

#include <memory>
#include <string>

#include "net/ReportSink.h"

struct LoopbackSink {
  explicit LoopbackSink(const std::string& outputPath, const std::string& archivePath = "") {
    ReportSinkOptions options;
    options.port = 0;
    options.outputPath = outputPath;
    options.archivePath = archivePath;
    sink = std::make_unique<ReportSink>(options);
    started = sink->Start(&error);
    host = "127.0.0.1:" + std::to_string(sink->Port());
  }
  std::unique_ptr<ReportSink> sink;
  bool started = false;
  std::string error;
  std::string host;  // "127.0.0.1:PORT"
};

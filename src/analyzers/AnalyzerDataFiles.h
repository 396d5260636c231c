// Where the analyzers' data files are found until the engine passes the paths of the
// directory layout: "<data dir>/common/numeric_match.xml" and
// "<data dir>/collab/extended_urls.xml". The data dir is the one SetAnalyzerDataDir chose
// (tests point it at their own folders), else $QRV_DATA_DIR, else the repository's data/.
#pragma once

#include "model/QrvString.h"

// A null or empty dir restores the default. Not meant to race with the getters below.
void SetAnalyzerDataDir(const char* dir);
QrvString AnalyzerDataDir();

QrvString NumericMatchPath();   // <data dir>/common/numeric_match.xml
QrvString ExtendedUrlsPath();   // <data dir>/collab/extended_urls.xml

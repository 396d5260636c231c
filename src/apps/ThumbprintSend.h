// Reporting a thumbprint table from the command line: the same request as the add-in's
// report (net/ThumbprintReport.h), but sent on the calling thread so that its outcome is
// known. Bounded by the report time limit.
#pragma once

#include <string>

class QrvStringMap;

// server: "HOST[:PORT]", or empty for the "Report Server Host" setting. True when the server
// answered 200; otherwise false with a reason ("cannot connect (12029)", "the server answered
// HTTP 500", ...).
bool SendThumbprintReport(const QrvStringMap* table, const std::string& server, std::string& reason);

// The server a run reports to: server, or the setting when it is empty.
std::string ReportServerForRun(const std::string& server);

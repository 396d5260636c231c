// Subcommands of the qrv program. Each subcommand lives in its own file of src/apps and
// registers itself with a static QrvSubcommand object:
//   static QrvSubcommand reg("thumbprints", "compute thumbprint tables of mail files", Run);
// Run receives the arguments after the subcommand name and returns the process exit code.
#pragma once

#include <string>
#include <vector>

using QrvSubcommandFn = int (*)(const std::vector<std::string>& args);

// Registration links the object into a list: no allocation and no other work before main.
struct QrvSubcommand {
  QrvSubcommand(const char* name, const char* summary, QrvSubcommandFn run);
  const char* name;
  const char* summary;
  QrvSubcommandFn run;
  const QrvSubcommand* next;
};

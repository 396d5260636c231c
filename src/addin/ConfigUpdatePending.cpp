// Stand-in for the configuration update until its implementation is linked: weak, so the real
// definition replaces it.
#include "net/ConfigUpdate.h"

__attribute__((weak)) bool RunConfigurationUpdate(const char*) { return false; }

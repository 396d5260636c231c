// Stand-in for the image thumbprints until they land: adds nothing. A weak definition, so the
// real one replaces it as soon as it is linked in.
#include "model/QrvHashTable.h"
#include "thumbprints/EngineSteps.h"

class QrvMessage;

__attribute__((weak)) bool AddImageThumbprints(QrvMessage*, bool, bool, QrvStringMap*, int) { return false; }

// PLACEHOLDER until the image and attachment thumbprints land: nothing is recognised.
#include "thumbprints/ImageThumbprints.h"

bool RecogniseImage(const char*, const uint8_t*, int32_t, int*, bool*) { return false; }
bool MatchFileSignature(const uint8_t*, int32_t, QrvString&, QrvString&, QrvString&) { return false; }

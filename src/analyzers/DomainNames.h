// The public-suffix set: which one- or two-label suffixes of a host name are public, so that
// the registered domain begins one label before them.
//
// The set is three fixed lists compiled in (DomainNames.cpp), sorted at compile time: the
// explicit suffixes, the two-letter country labels and the 13 second-level labels placed
// under every country label. Nothing is built at run time; any thread may read it.
#pragma once

#include "model/QrvString.h"

// True when text is in the set. Keys are lower case; the lookup is exact and
// case-sensitive ("CO.UK" is not a suffix).
bool IsPublicSuffix(const QrvString& text);
bool IsPublicSuffix(const char* text);  // null gives false

// The code page of a language, through the charset tables (kept apart from the detection so
// that the detection needs nothing of the charset tables).
#include "analyzers/LanguageDetection.h"
#include "model/QrvLocaleMaps.h"

int CharsetForLanguage(int32_t flags) { return charsetToCodePage(CharsetNameForLanguage(flags)); }

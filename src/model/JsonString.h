// JSON string literals for the program's JSON outputs (the thumbprint command's --json and the
// report sink's records). Values are message bytes of any kind, so the writer never emits
// invalid JSON: '"' and '\' are escaped, LF, CR and TAB as \n, \r, \t, every other control
// byte as \u00XX, valid UTF-8 sequences pass as they are, and every byte that is not part of
// a valid UTF-8 sequence (stray continuation bytes, overlong forms, surrogates, code points
// past U+10FFFF, cut sequences) is written as \u00XX: its Latin-1 reading.
#pragma once

#include <string>
#include <string_view>

// Appends text as a JSON string literal (quotes included) to out.
void AppendJsonString(std::string& out, std::string_view text);
// text as a JSON string literal (quotes included).
std::string JsonString(std::string_view text);

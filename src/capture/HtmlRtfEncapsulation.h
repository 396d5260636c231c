// Encapsulation of an HTML body as RTF, as mail stores keep HTML bodies: the RTF header says
// \fromhtml1, every HTML tag sits in a {\*\htmltag N ...} group, the text between tags is
// RTF text, and RTF-only line breaks are bracketed by \htmlrtf ... \htmlrtf0.
//
// The encoding is chosen so that rtfToHtml gives back the HTML exactly (line breaks as CR LF;
// lone CRs dropped) whatever the message's code page: characters outside printable ASCII are
// written as \uN escapes with a '?' fallback padded to eight bytes with line breaks (which
// RTF readers ignore), and a backslash as \u92, never as an escape rtfToHtml would take for a
// control word.
#pragma once

#include <string>

// The RTF of a UTF-8 HTML text (invalid UTF-8 bytes become U+FFFD).
std::string EncapsulateHtmlInRtf(const std::string& html);

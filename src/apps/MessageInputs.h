// The messages a `qrv thumbprints` run works on, in the order of its output: every operand
// becomes one or more MessageInputs.
//  - a file (or "-", standard input) is one message;
//  - with --mbox, a file is an mbox: one message per "From " line (see SplitMbox);
//  - a directory that is a Maildir (has cur/ and new/) gives one message per file of cur/
//    and new/, in file-name order; any other directory is an error.
// Plain files are read later, by whoever computes their table (so that a large Maildir is
// not held in memory at once); standard input and mbox messages are held as bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MessageInput {
  std::string label;   // what the separator line names: FILE, FILE:N (mbox), PATH (Maildir)
  std::string path;    // the file to read; empty when bytes holds the message
  std::string bytes;   // the message, for standard input and mbox messages
  std::string error;   // set when the operand could not be expanded (reported in order)
  bool collection = false;  // the input came from an mbox or a Maildir
};

// Every operand's messages appended to inputs, in operand order. mbox: split each file as an
// mbox. An operand that cannot be expanded appends one input whose error is set.
void ExpandOperands(const std::vector<std::string>& operands, bool mbox, std::vector<MessageInput>& inputs);

// The messages of an mbox, in order: each starts after a line beginning with "From " (at
// the start of the text or after LF); the "From " line itself is not part of the message.
// In each message a line of ">From ", ">>From ", ... loses one '>' (the mboxrd escape; for
// mboxo writers such as mutt this unescapes ">From " too), and the one empty line that the
// format puts before the next "From " line is removed. Text before the first "From " line
// (none in a well-formed mbox) is ignored.
std::vector<std::string> SplitMbox(std::string_view text);

// True when the bytes start like an mbox ("From " in the first line).
bool LooksLikeMbox(std::string_view bytes);
// The reason the bytes do not look like a mail message, or empty: binary bytes (a NUL in the
// first block, or a compound-file .msg) or a first line that is no header field.
std::string NotAMailMessage(std::string_view bytes);

// Running programs: a command line with its output captured, and a program started in the
// background. Commands run through /bin/sh -c (the platform's command-line interpreter), in
// a process group of their own so that a time-out ends the whole command.
#pragma once

#include <cstdint>

namespace Utils {

constexpr int32_t kCommandLineSize = 2000;   // a command line must fit this buffer with its zero
constexpr int32_t kCommandReadSize = 500;    // bytes per read of the output
constexpr int32_t kCommandFirstBuffer = 50001;  // the output buffer starts this large
constexpr int32_t kCommandGrowth = 50000;    // and grows to what is needed plus this

// Runs commandLine and returns its standard output (with standard error when mergeStderr,
// otherwise standard error goes to /dev/null), zero-terminated and malloc'd (the caller
// frees it); *outLength receives its length. Standard input is the caller's.
//  - timeoutSeconds > 0: the command may run that long (reading its output included); then
//    its process group is killed and *outExitCode is -1.
//  - timeoutSeconds <= 0 with outExitCode: waits for the command without limit.
//  - neither: returns once the output has ended, without waiting for the exit.
// The exit code is the command's status, or 128 + the signal that ended it. pipeSize > 0
// asks for that pipe capacity. trace adds the entry and exit traces. Output of any size is
// collected while the command runs. Null (with a line on standard error and a trace) when
// the command line is null or longer than 1,999 bytes, or the pipe, the process or memory
// cannot be had, or the output cannot be read.
char* RunCommand(const char* commandLine, int32_t* outLength, bool mergeStderr,
                 int32_t timeoutSeconds, int32_t* outExitCode, int32_t pipeSize, bool trace);

// Starts program in the background, detached (its own session, standard input from
// /dev/null), with parameters split into arguments as a command line is: blanks separate,
// double quotes group, \" is a quote. No shell is involved. True when the program was
// started; false for a null program or when it cannot be run.
bool RunCommandAsync(const char* program, const char* parameters);

// Starts argv[0] (searched in PATH) with the null-terminated argv, detached like
// RunCommandAsync, without a shell and without traces. True when the program was started.
bool StartDetached(const char* const* argv);

// Runs argv[0] (searched in PATH) with argv, its output captured like RunCommand with a
// time-out and merged standard error; used for the system's own tools. Nothing is printed
// to standard error. Null when the program cannot be started.
char* RunProgramCaptured(const char* const* argv, int32_t timeoutSeconds, int32_t* outLength,
                         int32_t* outExitCode);

}  // namespace Utils

// The process of either program: how it starts, and how it ends when memory
// runs out.
#pragma once

class Console;
class Env;

// A program's main routine: the command line, the console and the file
// system it runs on; returns the exit status.
using MainRoutine = int (*)(int argc, const char* const argv[], Console& console, Env& env);

// Runs routine as the process, on the host's console and file system.
// First the process is made safe to start a run in (startProcess(),
// common/process/process_setup.h): a closed standard stream is reopened on
// the null device, so that no file the program opens takes its place; a
// closed pipe on standard output or a write past the file-size limit yields
// a failed write instead of a signal; an interrupt removes the files beside
// being written before it ends the run; standard output is left unbuffered,
// for the Console to buffer; and a little memory is held back.  The run
// itself needs the Console and the Env, so it starts here, above them.  When an
// allocation fails, that memory is given up and std::bad_alloc thrown, so
// that the failure can always be thrown, the files being made are removed as
// the stack unwinds, and the run ends with "***ERROR: Out of memory!***" and
// its status; never through std::terminate.  Returns the exit status.
int runOnHost(int argc, char* argv[], MainRoutine routine);

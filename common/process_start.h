// The start of either program's process, before anything is opened.
#pragma once

// Makes the run safe to start: a closed standard stream is reopened on the
// null device, so that no file the program opens takes its place, and a
// closed pipe on standard output or a write past the file-size limit yields
// a failed write instead of a signal.
// Standard output is left unbuffered, for a Console to buffer.
void prepareStandardStreams();

// Holds back a little memory from the start of the run.  When an allocation
// fails later, that memory is given up and std::bad_alloc thrown, so that the
// failure can always be thrown, the files being made removed as the stack
// unwinds, and the run end through failOutOfMemory(); never through
// std::terminate.  False when even that memory cannot be had.
bool holdMemoryReserve();

// For a failure of the C library's own allocation (an open that fails with
// ENOMEM): gives up the memory held back and throws std::bad_alloc, as an
// allocation by new does.
[[noreturn]] void throwOutOfMemory();

// Ends a run that memory could not be had for: the message on the error
// stream, and the status to exit with.
int failOutOfMemory();

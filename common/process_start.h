// The start of either program's process, before anything is opened.
#pragma once

// Makes the run safe to start: a closed standard stream is reopened on the
// null device, so that no file the program opens takes its place, and a
// closed pipe on standard output or a write past the file-size limit yields
// a failed write instead of a signal.
// Standard output is left unbuffered, for a Console to buffer.
void prepareStandardStreams();

// Ends a run that memory could not be had for: the message on the error
// stream, and the status to exit with.
int failOutOfMemory();

// What a program's process needs of the host before a run starts; called
// once, by runOnHost, before anything is opened.  startProcess() does it
// all; the other two are its steps.
#pragma once

// A closed standard stream is reopened on the null device, so that no file
// the program opens takes its place; a closed pipe or a write past the
// file-size limit makes the write fail, as a full disk does, instead of
// ending the program.
void prepareStandardStreams();

// An interrupt that ends the run (SIGINT, SIGTERM and SIGHUP; on Windows
// Ctrl+C, Ctrl+Break and the console's closing) first removes the pending
// files beside (pending_files.h).  A signal the caller set to be ignored
// stays ignored.
void removePendingFilesOnInterrupt();

// The process made safe to start a run in: standard output left unbuffered
// (the Console buffers it), the standard streams prepared, the interrupts'
// removal of pending files set up, and a little memory held back
// (memory_reserve.h).  False when even that memory cannot be had.
bool startProcess();

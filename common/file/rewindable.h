// Inputs read more than once from their start (the language file).
#pragma once

#include <memory>

#include "common/file/env.h"

// The file, able to go back to its start even where the host cannot go
// back in it (a pipe, a FIFO, a terminal: canRewind() false): then every
// byte read is kept in memory and read again from there after rewind().  A
// file that can go back is given back as it is.
std::unique_ptr<ReadableFile> rewindable(std::unique_ptr<ReadableFile> file);

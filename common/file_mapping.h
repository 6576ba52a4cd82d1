// The host's mapping of a whole file into memory, behind DiskEnv's files.
#pragma once

#include <cstdio>
#include <memory>

#include "common/env.h"

// A view of the regular file open as `file`, from its first byte.  nullptr
// where the host cannot map it: not a regular file, an empty one, one too
// large for the address space, or a host without such mappings (Windows,
// where DiskEnv reads every file).
std::unique_ptr<MappedBytes> mapWholeFile(std::FILE* file);

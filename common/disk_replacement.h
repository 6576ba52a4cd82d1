// Replacing a file of the host's file system whole: the DiskEnv side of
// Env::openToReplace.
#pragma once

#include <memory>
#include <string>

class ReplacementFile;

// Opens the replacement for the file at path as Env::openToReplace states.
// The file beside is made in the target's own directory, so that the rename
// never crosses a file system; it takes the old file's permission bits and,
// where the process may give it, its owner, and a new file gets the usual
// 0666 less the umask.
std::unique_ptr<ReplacementFile> openDiskReplacement(const std::string& path);

// Entries another user may have planted in a directory everyone may write.
#pragma once

#include <string>

// Whether the entry at path is one the program must not write through: in a
// directory that is sticky and that every user may write (like /tmp), a
// link owned neither by the running user nor by the directory's owner, or a
// FIFO or other file that is no regular file and is another user's.  This
// is what the kernel's fs.protected_symlinks and fs.protected_fifos refuse,
// where a host sets them.  False where there is no such entry, on Windows,
// and everywhere else.
bool plantedInSharedDirectory(const std::string& path);

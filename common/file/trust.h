// Which entries of a directory that every user may write the programs may
// write, follow or take as their drive.
#pragma once

#include "common/file/env.h"

// A directory that is sticky and writable by every user, like /tmp, where
// anyone may make an entry but only its owner (and the directory's) may
// remove it.
bool sharedDirectory(const EntryStatus& directory);

// What the program does with an entry: reads it (or walks through it), or
// writes it (an output, the history).
enum class Use { read, write };

// Whether the program, running as user, may use entry, an entry of
// directory (both as the Env reports them, the entry as opened, a link as
// itself).  Outside a shared directory every entry is trusted.  In one:
//   - a link only when it is the user's or the directory owner's (what the
//     kernel's fs.protected_symlinks allows);
//   - a regular file only when it has one name (another name of the same
//     file may be anyone's, and writing it writes that file), and to be
//     written only when it is the user's or the directory owner's (what
//     fs.protected_regular allows): another user's file planted under an
//     output's name would keep its owner's hold on what is written;
//   - a directory (the drive) only when it is the user's, root's or the
//     directory owner's;
//   - anything else (a FIFO, a device) only when it is the user's and has
//     one name.
bool trustedEntry(const EntryStatus& directory, const EntryStatus& entry, unsigned user, Use use = Use::read);

// The reason given for an entry the rule refused.
inline constexpr char kRefusedReason[] = "refused: another user's entry in a shared directory";
// The reason given for an entry that was judged, then found to be another
// when it was opened again to be waited on (a FIFO swapped for a file).
inline constexpr char kSwappedReason[] = "refused: it was replaced while it was opened";

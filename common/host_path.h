// Where the old system's file names live on this host.
#pragma once

#include <string>
#include <string_view>

class Env;

// Maps a path rooted at the drive root, written with backslashes
// ("\Velto\LogFiles\Line1.Log"), onto the host.
//
// On Windows the path is used as it stands.  Elsewhere the drive is a
// directory: the nearest one, from the current directory upward, that holds
// an entry named like the path's first component in any letter case ("/" when
// none does).  Below it each component is taken under its exact name if that
// exists, else under the name that matches it without regard to ASCII letter
// case (the first such name in byte order), else under its exact name.  A
// lookup that fails counts as finding nothing.
std::string hostDrivePath(Env& env, std::string_view drivePath);

// The directory that holds an absolute POSIX path ("/" for an entry of the
// root, and for the root itself).
std::string parentDirectory(const std::string& path);

// The entry of the current directory named `name`, found as hostDrivePath
// finds a component: exact name first, else a case-insensitive match.
std::string hostLocalFile(Env& env, std::string_view name);

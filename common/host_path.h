// Where the old system's file names live on this host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class Env;

// Maps a path rooted at the drive root, written with backslashes
// ("\Velto\LogFiles\Line1.Log"), onto the host; nullopt when a lookup on
// the way fails (only "no such entry" counts as finding nothing), so that a
// run never takes another drive's file for the one it could not look up.
//
// On Windows the path is used as it stands.  Elsewhere the drive is a
// directory: the nearest one, from the current directory upward, that holds
// an entry named like the path's first component in any letter case (the
// root when none does).  It is walked by relative paths ("..", "../.."), so
// that a working directory deeper than the host's path limit is walked too.
// In a directory that is sticky and that every user may write (like /tmp),
// such an entry of another user's (not root's, not the running user's) is
// no drive but a failure.  Below the drive each component is taken under its
// exact name if that exists, else under the name that matches it without
// regard to ASCII letter case (the first such name in byte order), else
// under its exact name.  The path is relative when the drive is.
std::optional<std::string> hostDrivePath(Env& env, std::string_view drivePath);

// The directory that holds an absolute POSIX path ("/" for an entry of the
// root, and for the root itself).
std::string parentDirectory(const std::string& path);

// The directory that holds a host path, absolute or relative ("." for a
// bare name), and the path's last component.  On Windows a backslash
// separates too.
std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);

// The entry of the current directory named `name`, found as hostDrivePath
// finds a component: exact name first, else a case-insensitive match;
// nullopt when a lookup fails.
std::optional<std::string> hostLocalFile(Env& env, std::string_view name);

// Where the old system's file names live on a host whose drive is a
// directory: the POSIX disk and the memory tree.  Paths here are written
// with "/" between components.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/file/env.h"

// Maps a path rooted at the drive root, written with backslashes
// ("\Velto\LogFiles\Line1.Log"), onto the host; nullopt when a lookup on
// the way fails (only "no such entry" counts as finding nothing), so that a
// run never takes another drive's file for the one it could not look up.
//
// The drive is the nearest directory, from the current directory upward,
// that holds an entry named like the path's first component in any letter
// case (the root when none does).  It is walked by relative paths (".."),
// so that a working directory deeper than the host's path limit is walked
// too.  An entry the trust rule refuses (trust.h: another user's, in a
// shared directory) is taken under its exact name, and refused when the
// path is opened, saying so.  Below the drive each
// component is taken under its exact name if that exists, else under the
// name that matches it without regard to ASCII letter case (the first such
// name in byte order), else under its exact name.  The path is relative
// when the drive is.
std::optional<std::string> walkDrivePath(Env& env, std::string_view drivePath);

// Env::missingOnDrive, found as walkDrivePath walks; DIR is shown as
// Env::shownPath shows it.
std::string findMissingOnDrive(Env& env, std::string_view drivePath);

// The entry of the current directory named `name`, found as walkDrivePath
// finds a component: exact name first, else a case-insensitive match;
// nullopt when a lookup fails.
std::optional<std::string> findLocalFile(Env& env, std::string_view name);

// Takes candidate as best when it matches name in any letter case and comes
// before the best so far in byte order: the one rule for a name looked up
// in any case.
void considerName(std::string_view candidate, std::string_view name, NameLookup& best);

// path made absolute (from base, an absolute path, when it is relative) and
// plain: no ".", "..", or doubled slash ("/" for the root).
std::string plainPath(std::string_view base, std::string_view path);

// The directory that holds a path, absolute or relative ("." for a bare
// name, "/" for an entry of the root), and the path's last component.
std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);

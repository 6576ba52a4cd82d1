// The one file that passes between the two programs: the creator writes it
// into its current directory, the analyzer reads it from its own.
#pragma once

inline constexpr char kPatternFileName[] = "VeltoLA.Cfg";

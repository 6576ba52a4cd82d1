// The exit statuses of both programs, which operators' scripts rely on.
#pragma once

// Both programs.
inline constexpr int kExitComplete = 0;  // also for --help and --version
inline constexpr int kExitUsage = -1;    // wrong command line; the usage text was shown
inline constexpr int kExitOutOfMemory = 1;  // memory could not be had; the run stopped where it was

// VeltoLA: a file that could not be opened, read or written.
inline constexpr int kExitPatternFile = 100;  // VeltoLA.Cfg
inline constexpr int kExitLog = 101;          // the log, also when a read fails in its middle
inline constexpr int kExitConnectsReport = 102;
inline constexpr int kExitBbsReport = 103;
inline constexpr int kExitMailReport = 104;
inline constexpr int kExitFileReport = 105;
inline constexpr int kExitExcemptionReport = 107;  // 107, not 106
inline constexpr int kExitHtmlPage = 108;          // the file of --html
inline constexpr int kExitJson = 109;              // the file of --json
inline constexpr int kExitHistory = 110;           // the file of --history, read or written

// VeltoLACFG.
inline constexpr int kExitLanguageFile = 100;
inline constexpr int kExitPatternFileWrite = 101;

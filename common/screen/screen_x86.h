// The x86-64 kernels behind common/screen.h, for screen_dispatch.cc only:
// each gives what its portable twin gives.  Built only where the build
// defines VELTO_X86_SCREEN (GCC or Clang on x86-64, and not with
// -DVELTO_SCREEN=portable).
#pragma once

#include <cstdint>

#include "common/screen/screen.h"

// Whether the processor running the program has AVX2 (and the BMI1 and
// POPCNT that come with it).
bool processorHasAvx2();

// screenBlocks and plainLineAround with AVX2: call only when the processor
// has it.
template <bool StopsAtLoneCr>
ScreenedBlock screenBlocksAvx2(const ScreenTables& tables, const char* p, const char* last, std::uint8_t* buckets);
PlainLine plainLineAroundAvx2(const char* begin, const char* at, const char* end);
LineFeedBatch lineFeedsInAvx2(const char* begin, const char* end, const char** feeds, std::size_t room);

// holdsCrOrNul with SSE2, for 16 bytes or more.
bool holdsCrOrNulSse2(const char* begin, const char* end);

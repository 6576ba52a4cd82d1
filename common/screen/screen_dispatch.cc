// Which engine runs the screen: the x86-64 kernels where the build has them
// and the processor can run them, else the portable twins.
#include "common/screen/screen.h"

#include "common/screen/screen_portable.h"

#if VELTO_X86_SCREEN
#include "common/screen/screen_x86.h"

// The functions below take the engine as given and do not ask the processor again, so avx2 must
// not be passed where this would return portable.
ScreenEngine fastestScreenEngine() { return processorHasAvx2() ? ScreenEngine::avx2 : ScreenEngine::portable; }

PlainLine plainLineAround(ScreenEngine engine, const char* begin, const char* at, const char* end) {
  return engine == ScreenEngine::avx2 ? plainLineAroundAvx2(begin, at, end) : plainLineAroundPortable(begin, at, end);
}

// The AVX2 look stops once fewer than 64 slots are free, as a block of 64 bytes may hold 64 line
// feeds: with room for 100 and 40 found in the first block, it stops there. The portable look goes
// on to the last slot.
LineFeedBatch lineFeedsIn(ScreenEngine engine, const char* begin, const char* end, const char** feeds,
                        std::size_t room) {
  return engine == ScreenEngine::avx2 ? lineFeedsInAvx2(begin, end, feeds, room)
                                      : lineFeedsInPortable(begin, end, feeds, room);
}

// The SSE2 look ends by loading the 16 bytes before end, which in a shorter range would start
// before begin.
bool holdsCrOrNul(const char* begin, const char* end) {
  return end - begin < 16 ? holdsCrOrNulPortable(begin, end) : holdsCrOrNulSse2(begin, end);
}

// Entries of buckets count only when the returned bits are not 0: with no block passing, AVX2
// leaves them untouched, while the portable loop may have zeroed them.
template <bool StopsAtLoneCr>
ScreenedBlock screenBlocks(ScreenEngine engine, const ScreenTables& tables, const char* p, const char* last,
                           std::uint8_t* buckets) {
  return engine == ScreenEngine::avx2 ? screenBlocksAvx2<StopsAtLoneCr>(tables, p, last, buckets)
                                      : screenBlocksPortable<StopsAtLoneCr>(tables, p, last, buckets);
}

#else

ScreenEngine fastestScreenEngine() { return ScreenEngine::portable; }

PlainLine plainLineAround(ScreenEngine, const char* begin, const char* at, const char* end) {
  return plainLineAroundPortable(begin, at, end);
}

LineFeedBatch lineFeedsIn(ScreenEngine, const char* begin, const char* end, const char** feeds, std::size_t room) {
  return lineFeedsInPortable(begin, end, feeds, room);
}

bool holdsCrOrNul(const char* begin, const char* end) { return holdsCrOrNulPortable(begin, end); }

template <bool StopsAtLoneCr>
ScreenedBlock screenBlocks(ScreenEngine, const ScreenTables& tables, const char* p, const char* last,
                           std::uint8_t* buckets) {
  return screenBlocksPortable<StopsAtLoneCr>(tables, p, last, buckets);
}

#endif

// The template's body stands in this file alone, so both instances that callers can link to are
// made here.
template ScreenedBlock screenBlocks<false>(ScreenEngine, const ScreenTables&, const char*, const char*, std::uint8_t*);
template ScreenedBlock screenBlocks<true>(ScreenEngine, const ScreenTables&, const char*, const char*, std::uint8_t*);

// The portable engine behind common/screen.h, for its own files only.
#pragma once

#include <cstdint>

#include "common/screen.h"

template <unsigned Stops>
ScreenedBlock screenBlocksPortable(const ScreenTables& tables, const char* p, const char* last,
                                   std::uint8_t* buckets);

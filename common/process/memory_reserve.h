// A little memory held back for the whole process, so that running out of
// memory can always be reported in order.
#pragma once

// Holds the reserve back and has every later failed allocation by new give
// it up and throw std::bad_alloc; false when even the reserve cannot be had.
bool holdMemoryReserve();

// For a failure of the C library's own allocation (an open that fails with
// ENOMEM): gives up the reserve and throws std::bad_alloc, as an allocation
// by new does.
[[noreturn]] void throwOutOfMemory();

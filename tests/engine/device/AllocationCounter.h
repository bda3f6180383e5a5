#ifndef QUENDRAL_TESTS_ALLOCATIONCOUNTER_H
#define QUENDRAL_TESTS_ALLOCATIONCOUNTER_H

// The bytes this test program holds through the global operator new, counted by replacing it.
#include <stddef.h>

namespace AllocationCounter
{
size_t Current();
// Starts a new peak at the current count.
void ResetPeak();
// The highest count since ResetPeak.
size_t Peak();
}

#endif

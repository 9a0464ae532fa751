#pragma once

#include <cstdint>

// The one pseudo-random generator of the process (MT19937). Identifiers and
// generated passwords both draw from it, so its state is shared and guarded.
//
// Until SeedFromClockOnce() runs, the generator has the standard default seed
// 5489; identifier generation seeds it with the monotonic millisecond count the
// first time an identifier is made.
namespace Random {

// One tempered 32-bit output.
uint32_t Draw();

// Seeds the generator from the monotonic clock (milliseconds) the first time it is
// called; later calls do nothing. Returns true when this call did the seeding.
bool SeedFromClockOnce();

// Replaces the state with a known seed. For tests that need repeatable output.
void SeedForTesting(uint32_t seed);

} // namespace Random
